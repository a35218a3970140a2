// Keeps its object across scene loads, once per name: the first object of a name to get a
// keeper is kept; a later object of the same name that gets one is destroyed at once (so a
// scene that makes its own copy of a kept object does not end up with two).
#pragma once

#include <map>
#include <string>

#include "engine/core/Object.h"

namespace Quillon::Utils {

class GlobalData : public engine::Behaviour {
public:
    // The kept objects by name.
    static const std::map<std::string, engine::Handle<engine::GameObject>>& Kept() { return kept(); }

protected:
    void awake() override;

private:
    static std::map<std::string, engine::Handle<engine::GameObject>>& kept();
};

}  // namespace Quillon::Utils
