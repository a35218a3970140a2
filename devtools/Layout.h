// Scopes over the immediate-mode GUI's begin/end pairs: each begins its grouping when it is
// made and ends it exactly once, when it is disposed or goes out of scope (a second Dispose
// does nothing), so an early return can never leave a group open.
//
//     {
//         Layout::Area area({0, 0, 400, 300}, "GM Command Tool");
//         { Layout::Horizontal row; ImGui::Text("Show Log Type"); row.next(); ImGui::Button("VERBOSE"); }
//         { Layout::Scroll log = Layout::ScrollView(scrollPosition, {0, 200}); ... }
//         { Layout::SetColor red({1, 0, 0, 1}); ImGui::TextUnformatted(text); }
//     }
//
// Main thread, inside a GUI frame (ImGuiLayer::beginFrame).
#pragma once

#include <utility>

#include "engine/core/Math.h"

namespace Brantle::GMConsole::Layout {

// The base of every scope: Dispose ends the grouping once.
class Scope {
public:
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Scope(Scope&& other) noexcept : _open(other._open) { other._open = false; }
    virtual ~Scope() = default;
    bool open() const { return _open; }

protected:
    Scope() = default;
    // True the first time: the caller ends its grouping.
    bool close() {
        const bool was = _open;
        _open = false;
        return was;
    }
    bool _open = true;
};

// A window at a fixed rectangle (window pixels) with a title; flags: no title bar, no move.
class Area : public Scope {
public:
    struct Options {
        bool titleBar = true;
        bool movable = false;
        bool background = true;
        float alpha = 1.0f;
    };
    Area(engine::Rect rect, const char* title);
    Area(engine::Rect rect, const char* title, Options options);
    ~Area() override { Dispose(); }
    void Dispose();
    // Whether the window's contents are visible (a collapsed or clipped window's are not).
    bool visible() const { return _visible; }
    // Where the window is now (a movable one may have been dragged).
    engine::Rect rect() const { return _rect; }

private:
    bool _visible = true;
    engine::Rect _rect;
};

// A row: call next() between its items to keep them on one line.
class Horizontal : public Scope {
public:
    Horizontal();
    ~Horizontal() override { Dispose(); }
    void next(float spacing = -1);
    void Dispose();
};

class Vertical : public Scope {
public:
    Vertical();
    ~Vertical() override { Dispose(); }
    void Dispose();
};

// A scroll view: made by ScrollView, which takes the scroll position and writes the new one
// back when the view is disposed.
class Scroll : public Scope {
public:
    ~Scroll() override { Dispose(); }
    Scroll(Scroll&& other) noexcept : Scope(std::move(other)), _position(other._position) {}
    void Dispose();

private:
    friend Scroll ScrollView(engine::Vec2&, engine::Vec2, bool, bool, bool);
    explicit Scroll(engine::Vec2& position) : _position(&position) {}
    engine::Vec2* _position;
};
// size (0 = all the space left on that axis); alwaysShow* keep a scroll bar even when nothing
// overflows; background draws the view's frame.
Scroll ScrollView(engine::Vec2& scrollPosition, engine::Vec2 size = {}, bool alwaysShowHorizontal = false,
                  bool alwaysShowVertical = false, bool background = true);

// Sets the text colour until disposed, then restores the previous one.
class SetColor : public Scope {
public:
    explicit SetColor(engine::Color color);
    ~SetColor() override { Dispose(); }
    void Dispose();
};

// Enables or disables the widgets inside until disposed, then restores the previous state.
class GUIEnabled : public Scope {
public:
    explicit GUIEnabled(bool enabled);
    ~GUIEnabled() override { Dispose(); }
    void Dispose();
};

// Centres its contents on the line: flexible space before and after.
class AlignToCenter : public Scope {
public:
    AlignToCenter();
    ~AlignToCenter() override { Dispose(); }
    void Dispose();

private:
    bool _table = false;
};

}  // namespace Brantle::GMConsole::Layout
