// Panels: the draw groups of the UI. Every widget is drawn by the nearest panel on its object
// or above; panels are drawn in order of depth, the widgets of a panel in order of their
// depth (then of their place in the hierarchy). A panel may clip its widgets to a region
// (centre and size in the panel's space) moved by a clip offset; a scroll view moves the
// panel one way and the clip offset the other, so the region stays put on screen while the
// content scrolls. Clipping nests: a clipped panel inside another is clipped by both.
// Soft edges (clipSoftness) are kept for the authoring data; the region is drawn hard-edged.
// A texture mask (TextureMask with clipTexture) clips to the region too; the texture's own
// shape is handed to the draw calls' materials ("_ClipTex") but not drawn.
// The draw calls of a panel take render queues from startingRenderQueue on, one per call.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "ui/Rect.h"

namespace engine {
class Texture;
}

namespace ui {

class Widget;

class Panel : public Rect {
public:
    Panel* asPanel() override { return this; }
    enum class Clipping { None, Clip, SoftClip, TextureMask };

    float alpha() const override { return _alpha; }
    void setAlpha(float a) override { _alpha = a; }
    int depth() const { return _depth; }
    void setDepth(int d) { _depth = d; }

    Clipping clipping() const { return _clipping; }
    void setClipping(Clipping c) { _clipping = c; }
    // Centre x, centre y, width, height in the panel's space.
    Vec4 baseClipRegion() const { return _baseClipRegion; }
    void setBaseClipRegion(Vec4 r) { _baseClipRegion = r; }
    engine::Vec2 clipOffset() const { return _clipOffset; }
    void setClipOffset(engine::Vec2 offset);
    engine::Vec2 clipSoftness() const { return _clipSoftness; }
    void setClipSoftness(engine::Vec2 s) { _clipSoftness = s; }
    engine::Texture* clipTexture() const { return _clipTexture; }
    void setClipTexture(engine::Texture* t) { _clipTexture = t; }
    int startingRenderQueue = 3000;
    // The base region moved by the clip offset.
    Vec4 finalClipRegion() const;

    // This panel clips.
    bool clips() const { return _clipping != Clipping::None; }
    // This panel or one above it clips.
    bool hasClipping() const;
    Panel* parentPanel() const;

    // The clip region's corners (the screen's when the panel does not clip).
    std::array<engine::Vec3, 4> localCorners() const override;
    // Inside this panel's clip region and those of the panels above.
    bool isVisible(engine::Vec3 worldPoint) const;
    // Any part of the widget inside the clip regions.
    bool isVisible(const Widget& widget) const;
    // The clipped area in logical screen pixels (axis-aligned, intersected with the panels
    // above); the whole screen when nothing clips.
    engine::Rect screenClipRect() const;

    // Widgets are drawn fresh every frame; kept for callers that ask for a refresh.
    void refresh() {}

    // Raised when the clip offset changes (scrolling).
    engine::Event<Panel&> onClipMove;

protected:
    void onEnable() override;
    void onDisable() override;
    void applyAnchorSides(float left, float bottom, float right, float top) override;

    float _alpha = 1;
    int _depth = 0;
    Clipping _clipping = Clipping::None;
    Vec4 _baseClipRegion{0, 0, 300, 200};
    engine::Vec2 _clipOffset{};
    engine::Vec2 _clipSoftness{4, 4};
    engine::Texture* _clipTexture = nullptr;
};

// The UI's root: a panel covering the 1080 × 1920 logical screen at the origin of UI space.
class Root : public Panel {
public:
    static constexpr float kWidth = kScreenWidth;
    static constexpr float kHeight = kScreenHeight;
    // The first live root, or none.
    static Root* instance();
    // Raised when the screen's size changes (kept for the screens that listen for it).
    static inline engine::Event<> onScreenResize;

protected:
    void awake() override;
};

}  // namespace ui
