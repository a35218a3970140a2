// Canvas: drawing in logical screen pixels above the play field (the UI toolkit, screen text,
// overlays). Coordinates are logical screen pixels: 1080 × 1920, origin top-left, y down.
//
// Screen drawing happens inside layers: a layer is a callback the renderer calls on every
// rendered frame after the world has been drawn, in order of its `order` (then of
// registration). Inside a layer, draws are shown in the order they are submitted;
// consecutive draws with the same texture, blend mode and clip are batched into one
// SDL_RenderGeometry call. Outside a layer the draw calls do nothing (headless runs only
// render the frames a screenshot is taken of, so a layer may not be called every frame).
//
//   int id = engine::Canvas::addLayer(100, [this] { drawWidgets(); });
//   ...
//   engine::Canvas::pushClip({0, 200, 1080, 1400});          // a scroll view's viewport
//   engine::Canvas::drawQuad(engine::Textures::get("art/ui/panel.svg", 512, 512), {40, 240, 1000, 300});
//   engine::Canvas::drawText(engine::Fonts::getDefault(56), "Play", {540, 390}, engine::Color::white(),
//                            engine::TextAlign::Center, engine::TextVAlign::Middle);
//   engine::Canvas::popClip();
//   ...
//   engine::Canvas::removeLayer(id);
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/render/Vertex.h"

namespace engine {

class Drawable;
struct CameraView;

class Canvas {
public:
    static constexpr float kWidth = 1080;
    static constexpr float kHeight = 1920;

    // Adds a screen drawing pass; returns an id for removeLayer.
    static int addLayer(int order, std::function<void()> draw);
    static void removeLayer(int id);
    // True inside a layer callback.
    static bool drawing();

    // Triangles (three vertices each). texture null: a solid fill with the vertex colours.
    static void drawTriangles(Texture* texture, std::span<const Vertex> vertices,
                              BlendMode blend = BlendMode::Alpha);
    // Indexed triangles (three indices each, into vertices). A material gives the draw its
    // look ("_Blend", "_Gamma"; see RenderLook.h).
    static void drawIndexed(Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices,
                            BlendMode blend = BlendMode::Alpha, const Material* material = nullptr);
    // A world renderer drawn here, in the canvas's order, through view (the UI draws the
    // renderers placed among its widgets this way); its materials' clipping applies within
    // the clip in force.
    static void drawRenderer(Drawable& renderer, const CameraView& view);
    // A rectangle of the texture (uv in 0..1, default the whole texture) tinted by colour.
    static void drawQuad(Texture* texture, Rect screen, Rect uv = {0, 0, 1, 1}, Color color = Color::white(),
                         BlendMode blend = BlendMode::Alpha);
    static void fillRect(Rect screen, Color color);

    // Clipping: only pixels inside the rectangle (intersected with the enclosing clip) are
    // drawn until the matching popClip. Every push needs a pop within the same layer.
    static void pushClip(Rect screen);
    static void popClip();
    // The clip in force (the whole screen when none).
    static Rect currentClip();

    // Sends the draws made so far to SDL. Call it before drawing with SDL directly inside a
    // layer (the GM console's ImGui backend), so earlier canvas draws stay below.
    static void flush();

    // Draws text with its anchor at position (see Font::appendQuads). Returns its size.
    // A null font means the default font at 48 pixels.
    static Vec2 drawText(Font* font, std::string_view utf8, Vec2 position, Color color,
                         TextAlign align = TextAlign::Left, TextVAlign valign = TextVAlign::Top, float scale = 1);
};

}  // namespace engine
