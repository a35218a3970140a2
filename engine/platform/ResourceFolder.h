// The data assets of a packaged folder under assets/Resources/ (e.g. "itemProfiles"): its
// files, sorted by name, so that every run reads them in the same order.
#pragma once

#include <string>
#include <vector>

namespace engine {

class ResourceFolder {
public:
    // Full paths of the folder's files; none (with a logged error) when it cannot be listed.
    static std::vector<std::string> list(const std::string& folder);
};

}  // namespace engine
