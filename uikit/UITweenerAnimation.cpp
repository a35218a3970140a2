// Named sets of tweeners: playing, finishing, stopping, durations and the name table.
#include "uikit/UITweenerAnimation.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "tween/Tween.h"
#include "utils/DebugLog.h"
#include "utils/TweenUtils.h"

// ---- one set ----

std::vector<ui::Tweener*> UITweenerCollection::live() const {
    std::vector<ui::Tweener*> out;
    out.reserve(twns.size());
    // Destroyed tweeners are left out, so callers can use each pointer unchecked; the set keeps
    // their empty handles.
    for (const auto& h : twns)
        if (ui::Tweener* t = h.get()) out.push_back(t);
    return out;
}

float UITweenerCollection::Play(bool forward, bool reset) {
    std::vector<ui::Tweener*> list = live();
    // The same order the reset below uses: forward puts the longest first, so of durations 1 and
    // 3, the 3 starts first.
    std::sort(list.begin(), list.end(), [forward](ui::Tweener* a, ui::Tweener* b) {
        return forward ? a->totalDuration() > b->totalDuration() : a->totalDuration() < b->totalDuration();
    });
    // Playing forward resets to the start, backward to the end. This has to come before the play
    // calls, because Finish disables each tweener.
    if (reset) Finish(!forward);
    // At other scales, such as 0.5, each tweener keeps its own ignoreTimeScale.
    const float scale = engine::Time::timeScale();
    float longest = 0;
    for (ui::Tweener* t : list) {
        // A paused game (time scale 0) still plays its screens, on real time.
        if (scale == 1) t->ignoreTimeScale = false;
        else if (scale == 0) t->ignoreTimeScale = true;
        t->play(forward);
        // Counts tweeners marked b_ignored too, so the result can be longer than Duration.
        longest = std::max(longest, t->totalDuration());
    }
    return longest;
}

void UITweenerCollection::Finish(bool forward) {
    std::vector<ui::Tweener*> list = live();
    // Among tweeners of one property the one sampled last keeps its value: for the end state
    // the one that ends last, for the start state the one that ends first.
    std::sort(list.begin(), list.end(), [forward](ui::Tweener* a, ui::Tweener* b) {
        return forward ? a->totalDuration() < b->totalDuration() : a->totalDuration() > b->totalDuration();
    });
    for (ui::Tweener* t : list) {
        // Disabled before sampling, so a running tweener does not carry on from the new factor.
        t->setEnabled(false);
        Tessaly::Utils::ResetTween(t, forward ? 1.0f : 0.0f);
    }
}

void UITweenerCollection::Stop() {
    for (ui::Tweener* t : live()) t->setEnabled(false);
}

float UITweenerCollection::Duration() const {
    float longest = 0;
    for (const ui::Tweener* t : live())
        if (!t->b_ignored) longest = std::max(longest, t->totalDuration());
    return longest;
}

bool UITweenerCollection::IsPlaying() const {
    // A tweener under an inactive object does not count as playing, even if it is enabled itself.
    for (const ui::Tweener* t : live())
        if (t->isActiveAndEnabled()) return true;
    return false;
}

void UITweenerCollection::SetGroup(int group) {
    i_group = group;
    for (ui::Tweener* t : live()) t->tweenGroup = group;
}

void UITweenerCollection::ResetDelay() {
    const std::vector<ui::Tweener*> list = live();
    if (list.empty()) return;
    // Read before the loop, which changes this tweener's delay too. Delays of 2, 3 and 5 become 0,
    // 1 and 3; a second call changes nothing, as the first is then 0.
    const float first = list.front()->delay;
    for (ui::Tweener* t : list) t->delay -= first;
}

// ---- the named sets of a screen ----

void UITweenerAnimation::awake() { init(); }

// Rebuilds the name table from the list. When a name occurs twice the first set keeps it, and the
// later one is logged and cannot be reached by name.
void UITweenerAnimation::init() {
    inited = true;
    d_animations.clear();
    for (UITweenerCollection& c : l_animations) {
        if (d_animations.count(c.s_name)) {
            DebugLog::LogError("Duplicated animation name: " + c.s_name);
            continue;
        }
        d_animations[c.s_name] = &c;
    }
}

void UITweenerAnimation::notFound(const std::string& name) const { DebugLog::LogError("Animation not found: " + name); }

UITweenerCollection* UITweenerAnimation::Get(const std::string& name) {
    // Lets a set be looked up before awake has run.
    if (!inited) init();
    auto it = d_animations.find(name);
    return it == d_animations.end() ? nullptr : it->second;
}

float UITweenerAnimation::Play(const std::string& name, bool forward, bool reset) {
    UITweenerCollection* c = Get(name);
    if (!c) {
        notFound(name);
        return 0;
    }
    return c->Play(forward, reset);
}

float UITweenerAnimation::EnableAndPlay(const std::string& name, bool forward, bool reset) {
    // Activated before playing, so the tweeners are not started under an inactive object. Only the
    // object's own flag is set; an inactive parent still keeps it off.
    if (!gameObject().activeSelf()) gameObject().setActive(true);
    return Play(name, forward, reset);
}

float UITweenerAnimation::PlayAndDisable(const std::string& name, bool forward, bool reset) {
    const float seconds = Play(name, forward, reset);
    // The callback runs later, when this component may be gone, so it holds a handle and its own
    // copy of the name.
    engine::Handle<UITweenerAnimation> self(this);
    tween::SequencePtr s = tween::sequence();
    // Two extra frames let the last updates land before the check: 0.5 s at a 0.02 s frame waits
    // 0.54 s. An unknown name counts as 0 seconds, and the object is still switched off.
    s->appendInterval(seconds + 2 * engine::Time::deltaTime()).appendCallback([self, name] {
        UITweenerAnimation* a = self.get();
        if (!a) return;
        const UITweenerCollection* c = a->Get(name);
        // A set still running (a looping tweener, one restarted meanwhile) keeps the object up.
        if (!c || !c->IsPlaying()) a->gameObject().setActive(false);
    });
    s->setLink(&gameObject());
    return seconds;
}

void UITweenerAnimation::Finish(const std::string& name, bool forward) {
    if (UITweenerCollection* c = Get(name)) c->Finish(forward);
    else notFound(name);
}

void UITweenerAnimation::Stop(const std::string& name) {
    if (UITweenerCollection* c = Get(name)) c->Stop();
    else notFound(name);
}

void UITweenerAnimation::StopAll() {
    // Walks the list, not the name table, so sets left out as duplicates stop too.
    for (UITweenerCollection& c : l_animations) c.Stop();
}

float UITweenerAnimation::Duration(const std::string& name) {
    if (UITweenerCollection* c = Get(name)) return c->Duration();
    notFound(name);
    return 0;
}

void UITweenerAnimation::Reset(const std::string& name, bool resetDelay) {
    UITweenerCollection* c = Get(name);
    if (!c) {
        notFound(name);
        return;
    }
    // Returns the set to its start state with its tweeners disabled; a later Play is needed to run
    // it.
    c->Finish(false);
    if (resetDelay) c->ResetDelay();
}

// ---- authoring ----

UITweenerCollection* UITweenerAnimation::d_New(const std::string& name, int group) {
    // The name table is left as it is; the next init enters the new set.
    UITweenerCollection& c = l_animations.emplace_back();
    c.s_name = name;
    c.i_group = group;
    return &c;
}

void UITweenerAnimation::d_Remove(UITweenerCollection* collection) {
    // Table entries go first, because they point at the set that remove_if destroys. Matching is
    // by address, so another set of the same name stays.
    for (auto it = d_animations.begin(); it != d_animations.end();)
        it = it->second == collection ? d_animations.erase(it) : std::next(it);
    l_animations.remove_if([collection](const UITweenerCollection& c) { return &c == collection; });
}

void UITweenerAnimation::d_Rename(UITweenerCollection* collection, const std::string& name) {
    if (collection) collection->s_name = name;
}

// Changes the set's number alone, which d_AddTweensByGroup then matches against; SetGroup also
// writes it to the tweeners.
void UITweenerAnimation::d_SetGroup(UITweenerCollection* collection, int group) {
    if (collection) collection->i_group = group;
}

void UITweenerAnimation::d_AddTweenByComponent(UITweenerCollection* collection, ui::Tweener* tweener) {
    if (!collection || !tweener) return;
    for (const auto& h : collection->twns)
        if (h.get() == tweener) {
            engine::Log::warning("Already contains comp");
            return;
        }
    collection->twns.emplace_back(tweener);
}

// Only adds: tweeners that have since moved to another group stay in the set. The check against
// those already held makes a repeated call harmless.
void UITweenerAnimation::d_AddTweensByGroup(UITweenerCollection* collection) {
    if (!collection) return;
    std::vector<ui::Tweener*> all;
    gameObject().getComponentsInChildren<ui::Tweener>(all, true);
    for (ui::Tweener* t : all) {
        if (t->tweenGroup != collection->i_group) continue;
        bool held = false;
        for (const auto& h : collection->twns) held = held || h.get() == t;
        if (!held) collection->twns.emplace_back(t);
    }
}
