// The UI toolkit's frame: the lists of live tweeners, anchored rectangles, colliders and
// panels, and the two places the toolkit joins the engine's frame:
//   - the Animate phase: every enabled UI tweener steps, then anchored rectangles follow
//     their targets;
//   - a Canvas layer: the widgets are drawn above the play field (see UIRenderer).
// Installed on first use of any widget or tweener.
#pragma once

#include <cstddef>
#include <vector>

namespace ui {

class Rect;
class Tweener;
class Collider;
class Panel;

// Pointers in registration order; removal during a walk leaves a hole that is closed after.
template <class T>
class Registry {
public:
    void add(T* item) {
        for (T* p : _items) if (p == item) return;
        _items.push_back(item);
    }
    void remove(T* item) {
        for (T*& p : _items)
            if (p == item) { p = nullptr; _holes = true; }
        if (_walking == 0) compact();
    }
    // Calls f for each live item; items added meanwhile wait for the next walk.
    template <class F>
    void forEach(F&& f) {
        ++_walking;
        const size_t n = _items.size();
        for (size_t i = 0; i < n; ++i)
            if (T* p = _items[i]) f(p);
        if (--_walking == 0) compact();
    }
    const std::vector<T*>& items() const { return _items; }  // may hold nulls during a walk
    size_t size() const { return _items.size(); }
    void clear() { _items.clear(); _holes = false; }

private:
    void compact() {
        if (!_holes) return;
        std::erase(_items, nullptr);
        _holes = false;
    }
    std::vector<T*> _items;
    int _walking = 0;
    bool _holes = false;
};

class Toolkit {
public:
    static constexpr int kCanvasLayerOrder = 100;

    static void ensureInstalled();
    // One UI frame step: tweeners, then anchors. The Animate hook calls it.
    static void animate();

    static void registerAnchored(Rect* r);
    static void unregisterAnchored(Rect* r);
    static void registerTweener(Tweener* t);
    static void unregisterTweener(Tweener* t);
    static void registerCollider(Collider* c);
    static void unregisterCollider(Collider* c);
    static void registerPanel(Panel* p);
    static void unregisterPanel(Panel* p);

    static Registry<Tweener>& tweeners();
    static Registry<Collider>& colliders();
    static Registry<Panel>& panels();
    static Registry<Rect>& anchored();
};

}  // namespace ui
