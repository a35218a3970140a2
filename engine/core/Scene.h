// Scenes and templates.
//
// A scene is a builder function registered by name and build index (0 = boot). Loading by
// name can be additive; loading by index replaces every loaded scene. Objects marked with
// dontDestroyOnLoad survive both. Loads take effect at the end of the frame.
//
// A template is a builder function that makes a fresh object tree with its tuning values;
// instantiate() calls it and wakes the new objects when it returns.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {

class Scene {
public:
    const std::string& name() const { return _name; }
    int buildIndex() const { return _buildIndex; }
    bool isLoaded() const { return _loaded; }
    // Live root objects of this scene, in creation order.
    std::vector<GameObject*> rootObjects() const;

private:
    friend class World;
    friend class SceneManager;
    std::string _name;
    int _buildIndex = -1;
    bool _loaded = false;
};

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    static void registerScene(const std::string& name, int buildIndex, Builder builder);
    static bool hasScene(const std::string& name);
    // Names of every registered scene, in the order they were registered.
    static std::vector<std::string> registeredScenes();

    // Both take effect at the end of the frame. An unknown scene logs an error and does nothing.
    static void loadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static void loadScene(int buildIndex);
    // Loads at once (start-up, tests): same as a load at the end of a frame.
    static void loadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);

    static Scene* activeScene();
    static Scene* sceneByName(const std::string& name);
    static bool isLoaded(const std::string& name);
    static std::vector<Scene*> loadedScenes();

    static void dontDestroyOnLoad(GameObject* object);

    // Raised after a scene has been built and its objects woken.
    static inline Event<Scene&> sceneLoaded;
};

// Every live component of type T on objects of the loaded scenes, in creation order.
template <class T>
std::vector<T*> findObjectsOfType(bool includeInactive = false);
template <class T>
T* findObjectOfType(bool includeInactive = false) {
    auto all = findObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

using Template = std::function<GameObject*()>;

class Resources {
public:
    static void registerTemplate(const std::string& path, Template builder);
    // The registered template, or none with a logged error naming the path.
    static const Template* load(const std::string& path);
    // (The files of a packaged data folder: engine/platform/ResourceFolder.h.)
};

// Builds the template (or registered template path) as a new tree, under parent when given,
// and wakes it. Returns none when the template is missing or builds nothing.
GameObject* instantiate(const Template& builder, GameObject* parent = nullptr);
GameObject* instantiate(const std::string& templatePath, GameObject* parent = nullptr);

namespace detail {
const std::vector<std::unique_ptr<GameObject>>& allObjects();
}

template <class T>
std::vector<T*> findObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (const auto& o : detail::allObjects()) {
        if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (T* t : o->template getComponents<T>()) out.push_back(t);
    }
    return out;
}

}  // namespace engine
