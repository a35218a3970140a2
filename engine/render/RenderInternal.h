// Renderer internals shared by the render folder's files; not for game code.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace engine {
class Drawable;
class Camera;
class RenderBatch;

namespace detail {

// The enabled world drawables and cameras, kept by the renderer.
uint64_t listDrawable(Drawable* d);
void unlistDrawable(Drawable* d);
void listCamera(Camera* c);
void unlistCamera(Camera* c);

// Runs every Canvas layer into the batch (screen space, after the world).
void drawCanvasLayers(RenderBatch& batch);

// The renderer that GPU textures belong to now, or none.
SDL_Renderer* liveRenderer();

}  // namespace detail
}  // namespace engine
