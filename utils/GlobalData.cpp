#include "utils/GlobalData.h"

#include "engine/core/Scene.h"

namespace Quillon::Utils {

std::map<std::string, engine::Handle<engine::GameObject>>& GlobalData::kept() {
    static std::map<std::string, engine::Handle<engine::GameObject>> k;
    return k;
}

void GlobalData::awake() {
    engine::GameObject* self = &gameObject();
    auto& table = kept();
    const auto it = table.find(self->name());
    // A kept object that has been destroyed since (a fresh world) no longer holds its name.
    if (it != table.end() && it->second && it->second.get() != self && !it->second->isDestroyed()) {
        engine::GameObject::destroy(self);
        return;
    }
    table[self->name()].reset(self);
    engine::SceneManager::dontDestroyOnLoad(self);
}

}  // namespace Quillon::Utils
