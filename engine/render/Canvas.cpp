// Canvas: screen-space layers and draw calls. (First cut: calls accepted, nothing drawn yet.)
#include "engine/render/Canvas.h"

namespace engine {

int Canvas::addLayer(int, std::function<void()>) { return 0; }
void Canvas::removeLayer(int) {}
bool Canvas::drawing() { return false; }
void Canvas::drawTriangles(Texture*, std::span<const Vertex>, BlendMode) {}
void Canvas::drawIndexed(Texture*, std::span<const Vertex>, std::span<const int>, BlendMode) {}
void Canvas::drawQuad(Texture*, Rect, Rect, Color, BlendMode) {}
void Canvas::fillRect(Rect, Color) {}
void Canvas::pushClip(Rect) {}
void Canvas::popClip() {}
Rect Canvas::currentClip() { return {0, 0, kWidth, kHeight}; }
Vec2 Canvas::drawText(Font*, std::string_view, Vec2, Color, TextAlign, TextVAlign, float) { return {0, 0}; }

}  // namespace engine
