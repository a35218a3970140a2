// Owned items, the item in use, and the item profiles loaded from the packaged resources.
#include "progress/ItemController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/ResourceFolder.h"
#include "engine/store/Json.h"
#include "progress/GameSave.h"
#include "utils/Singleton.h"

namespace {

// The registered controller. One whose object is being destroyed (its scene is unloading)
// no longer counts, so the next scene's controller can take over in the same frame.
Quillon::Utils::InstanceSlot<ItemController> g_instance;

const std::vector<const ItemProfile*> kNoProfiles;

// "Resources/itemProfiles/" → "itemProfiles", the folder name the engine's resources take.
std::string resourcesFolder(std::string path) {
    const std::string prefix = "Resources/";
    if (path.rfind(prefix, 0) == 0) path.erase(0, prefix.size());
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

ItemController* ItemController::Instance() { return g_instance.get(); }

void ItemController::awake() {
    if (!g_instance.claim(this)) {
        engine::Log::warning("More than 1 ItemController. Destroy.");
        engine::GameObject::destroy(&gameObject());
        return;
    }
    loadProfiles();
}

void ItemController::onDestroy() {
    g_instance.release(this);
}

// ---------------------------------------------------------------------------------------
// Profiles
// ---------------------------------------------------------------------------------------

void ItemController::loadProfiles() {
    for (const std::string& file : engine::ResourceFolder::list(resourcesFolder(profilesPath))) {
        const std::optional<engine::json::Json> j = engine::json::readFile(file);
        if (!j) continue;  // the reader has logged what is wrong with the file
        const auto text = [&](const char* key) -> const engine::json::Json* {
            const auto it = j->is_object() ? j->find(key) : j->end();
            return it != j->end() && it->is_string() ? &*it : nullptr;
        };
        const engine::json::Json* typeID = text("typeID");
        const engine::json::Json* id = text("ID");
        if (!typeID || !id) {
            engine::Log::error("ItemController - " + file +
                               " is not an item profile (it needs the texts \"typeID\" and \"ID\")");
            continue;
        }
        addProfile({typeID->get<std::string>(), id->get<std::string>()}, file);
    }
}

void ItemController::addProfile(ItemProfile profile, const std::string& file) {
    // A second profile with an id already taken would make the id ambiguous: the first stays.
    const auto [it, added] = _itemProfiles.emplace(profile.ID, profile);
    if (!added) {
        engine::Log::error("ItemController - duplicate item id \"" + profile.ID + "\" in " + file +
                           "; keeping the profile loaded first");
        return;
    }
    _typeCount[profile.typeID] += 1;
    _categorizedItemProfiles[profile.typeID].push_back(&it->second);
}

const ItemProfile* ItemController::getItemProfile(const std::string& ID) const {
    const auto it = _itemProfiles.find(ID);
    if (it == _itemProfiles.end()) {
        engine::Log::info("No key found: " + ID);
        return nullptr;
    }
    return &it->second;
}

const ItemProfile* ItemController::getUsingItemProfile() const { return getItemProfile(getUsingItemID()); }

int ItemController::getTypeCount(const std::string& typeID) const {
    const auto it = _typeCount.find(typeID);
    if (it != _typeCount.end()) return it->second;
    engine::Log::error("ItemController - no item profiles of type \"" + typeID + "\"");
    return 0;
}

const std::vector<const ItemProfile*>& ItemController::getCategorizedItemProfiles(const std::string& typeID) const {
    const auto it = _categorizedItemProfiles.find(typeID);
    if (it != _categorizedItemProfiles.end()) return it->second;
    engine::Log::error("ItemController - no item profiles of type \"" + typeID + "\"");
    return kNoProfiles;
}

// ---------------------------------------------------------------------------------------
// Owned items and the item in use (kept in the game data)
// ---------------------------------------------------------------------------------------

bool ItemController::isItemOwned(const std::string& ID) const {
    const std::vector<std::string>& items = GameSave::CurrentGameData().items;
    return std::find(items.begin(), items.end(), ID) != items.end();
}

void ItemController::unlockItem(const std::string& ID, bool setUsing) {
    if (isItemOwned(ID)) {
        engine::Log::info("Item already owned: " + ID);
        return;
    }
    GameSave::CurrentGameData().items.push_back(ID);
    if (setUsing) {
        setUsingItem(ID);  // saves
    } else {
        GameSave::SaveGameData();
    }
}

void ItemController::setUsingItem(const std::string& ID) {
    GameSave::CurrentGameData().selectedItem = ID;
    GameSave::SaveGameData(true);
    OnSetUsingItem.raise(ID);
}

std::string ItemController::getUsingItemID() const { return GameSave::CurrentGameData().selectedItem; }
