// Renderer internals shared by the render folder's files; not for game code.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Texture;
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

// Copies derived from a texture's pixels for the look of a draw (RenderLook.cpp): a region
// with the gamma power applied, or a region's alpha alone on white. Each remembers the
// texture version it was made from.
struct TextureVariants {
    struct Entry {
        uint64_t version = 0;
        int x = 0, y = 0, w = 0, h = 0;  // texels of the source
        int gammaStep = 0;               // gamma × 100; 0: the alpha mask
        std::unique_ptr<Texture> texture;
        uint64_t lastUse = 0;
    };
    uint64_t whiteVersion = UINT64_MAX;  // the version rgbWhite was found for
    bool rgbWhite = false;
    std::vector<Entry> entries;
};

// A copy of the part of `source` that texture coordinates [u0, u1] × [v0, v1] sample (a texel
// of margin around it) with the gamma step applied (0: white with the source's alpha), and the
// map of source coordinates into it: u' = u·scale.x + offset.x, v' = v·scale.y + offset.y.
// Returns the source itself (identity map) when the copy would equal it.
struct VariantMap {
    Texture* texture = nullptr;
    float su = 1, sv = 1, ou = 0, ov = 0;
};
VariantMap textureVariant(Texture& source, int gammaStep, float u0, float v0, float u1, float v1);

}  // namespace detail
}  // namespace engine
