// Named UI animations: a screen's root carries one UITweenerAnimation holding its named sets of
// tweeners ("open", "close", "countDown", ...); each set is a UITweenerCollection whose
// tweeners are started, reversed, finished or stopped together.
//
//   float secs = uiTweenerAnimation_root->EnableAndPlay("open", true, true);
//   uiTweenerAnimation_root->PlayAndDisable("close", true, true);   // deactivates when done
//
// A name no set has is reported through DebugLog ("Animation not found: ") and gives 0 seconds.
// Sets are authored by the scene builders with the d_ operations (or by filling l_animations
// before the behaviour is created); the name table is built when the behaviour is created.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "ui/Tweener.h"
#include "utils/TypeName.h"

class UITweenerCollection {
public:
    std::vector<engine::Handle<ui::Tweener>> twns;  // an empty entry (deleted tweener) is skipped
    std::string s_name = "default";
    int i_group = 0;

    // Plays every tweener forward or backward (after finishing the set at the other end when
    // reset); returns the largest total duration among them, ignored ones included.
    float Play(bool forward, bool reset = false);
    // Every tweener to its end state (forward) or start state, disabled.
    void Finish(bool forward);
    // Every tweener disabled where it stands.
    void Stop();
    // The largest total duration among the tweeners not flagged b_ignored.
    float Duration() const;
    // Any tweener enabled on an active object.
    bool IsPlaying() const;
    void SetGroup(int group);
    // Shifts every delay so the first tweener's becomes 0.
    void ResetDelay();

private:
    std::vector<ui::Tweener*> live() const;
};

class UITweenerAnimation : public engine::Behaviour {
public:
    std::list<UITweenerCollection> l_animations;
    std::map<std::string, UITweenerCollection*> d_animations;
    bool inited = false;

    UITweenerCollection* Get(const std::string& name);
    float Play(const std::string& name, bool forward = true, bool reset = true);
    float EnableAndPlay(const std::string& name, bool forward = true, bool reset = true);
    float PlayAndDisable(const std::string& name, bool forward, bool reset);
    void Finish(const std::string& name, bool forward = true);
    void Stop(const std::string& name);
    void StopAll();
    float Duration(const std::string& name);
    void Reset(const std::string& name, bool resetDelay = false);

    // ---- authoring (scene builders and tools) ----
    UITweenerCollection* d_New(const std::string& name, int group = 0);
    void d_Remove(UITweenerCollection* collection);
    static void d_Rename(UITweenerCollection* collection, const std::string& name);
    static void d_SetGroup(UITweenerCollection* collection, int group);
    // Adds a new component of type T to the object; a T that is not a tweener is reported
    // ("Fail add component: ") and not listed.
    template <class T>
    T* d_AddTweenByNewComponent(UITweenerCollection* collection, engine::GameObject& object) {
        T* c = object.addComponent<T>();
        auto* t = dynamic_cast<ui::Tweener*>(c);
        if (!t) {
            engine::Log::error("Fail add component: " + Tessaly::ShortTypeName<T>());
            return c;
        }
        t->tweenGroup = collection->i_group;
        collection->twns.emplace_back(t);
        return c;
    }
    void d_AddTweenByComponent(UITweenerCollection* collection, ui::Tweener* tweener);
    void d_AddTweensByGroup(UITweenerCollection* collection);

    // Builds the name table (the engine's creation of the behaviour runs it).
    void init();

protected:
    void awake() override;

private:
    void notFound(const std::string& name) const;
};
