// Material property ids and the material assets of the packaged resources.
#include "engine/render/Material.h"

#include <map>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/core/Json.h"

namespace engine {
namespace {

// Both directions of the interning: a name's id is its index in `names`, and `ids` maps the name
// back to it. Entries are only ever appended, so an id given out stays valid.
struct PropertyNames {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};

// Never destroyed: ids are asked for from static initialisers and destructors alike.
PropertyNames& names() {
    static auto* n = new PropertyNames();
    return *n;
}

std::map<std::string, std::shared_ptr<Material>>& assets() {
    static std::map<std::string, std::shared_ptr<Material>> a;
    return a;
}

}  // namespace

int Material::propertyToID(std::string_view name) {
    PropertyNames& n = names();
    const std::string key(name);
    if (auto it = n.ids.find(key); it != n.ids.end()) return it->second;
    // Taken before the push, so it is the index the name is about to get: the first name is 0, the
    // next new one 1.
    const int id = static_cast<int>(n.names.size());
    n.names.push_back(key);
    n.ids.emplace(key, id);
    return id;
}

// A negative id or one not yet given out yields an empty string.
const std::string& Material::propertyName(int id) {
    static const std::string none;
    const PropertyNames& n = names();
    return id >= 0 && id < static_cast<int>(n.names.size()) ? n.names[static_cast<size_t>(id)] : none;
}

std::shared_ptr<Material> Materials::load(const std::string& path) {
    auto& all = assets();
    if (auto it = all.find(path); it != all.end()) return it->second;
    const std::filesystem::path file = Paths::asset("Resources/" + path + ".json");
    const std::optional<json::Json> j = json::readFile(file);  // logs what is wrong with the file
    if (!j) return nullptr;
    if (!j->is_object()) {
        Log::error("The material " + file.string() + " is not a JSON object");
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    m->name = json::get(*j, "name", path.c_str());
    m->shader = json::get(*j, "shader", "");
    m->renderQueue = json::get(*j, "renderQueue", Material::kDefaultRenderQueue);
    // Stored only once the file has parsed, so a failed load is tried again on the next call.
    all[path] = m;
    return m;
}

// Drops only the cache's references: materials still held elsewhere live on, and a later load
// makes a separate object.
void Materials::clear() { assets().clear(); }

}  // namespace engine
