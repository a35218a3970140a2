// Textures: images (PNG or SVG) loaded once and cached by path and raster size.
//
//   engine::Texture* t = engine::Textures::get("art/ui/button.svg", 256, 96);   // SVG rasterised at 256×96
//   engine::Texture* p = engine::Textures::get("art/belt.png");                 // PNG at its own size
//
// Paths are relative to the packaged assets folder (absolute paths are taken as they are).
// get() never returns null: an image that cannot be read logs an error naming the file and
// gives a magenta/black checker placeholder, so the game runs on and the gap is visible.
//
// A texture keeps its pixels on the CPU and makes its GPU copy the first time it is drawn
// with a live renderer; textures therefore load fine before the renderer exists (headless
// runs, tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

enum class TextureFilter { Linear, Nearest };

class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Size in pixels.
    int width() const { return _width; }
    int height() const { return _height; }
    Vec2 size() const { return {static_cast<float>(_width), static_cast<float>(_height)}; }
    // The path (or key) it was loaded from.
    const std::string& path() const { return _path; }
    // True when the image could not be read and the checker stands in for it.
    bool isPlaceholder() const { return _placeholder; }

    TextureFilter filter() const { return _filter; }
    void setFilter(TextureFilter filter);

    // Renderer internals: the GPU copy for the renderer, made or refreshed on demand.
    SDL_Texture* sdlTexture(SDL_Renderer* renderer);
    // The CPU pixels (RGBA32). Writing to them requires markDirty() afterwards.
    SDL_Surface* surface() const { return _surface; }
    void markDirty() { _dirty = true; }
    // Drops the GPU copy (the renderer is going away); the pixels stay.
    void releaseGpu();

    // Takes ownership of an RGBA32 surface.
    static std::unique_ptr<Texture> fromSurface(std::string path, SDL_Surface* surface, bool placeholder = false);

private:
    Texture() = default;

    std::string _path;
    SDL_Surface* _surface = nullptr;
    SDL_Texture* _gpu = nullptr;
    SDL_Renderer* _gpuOwner = nullptr;
    int _width = 0, _height = 0;
    bool _placeholder = false;
    bool _dirty = true;
    TextureFilter _filter = TextureFilter::Linear;
};

class Textures {
public:
    // The texture for an image file, loaded on first use. An SVG is rasterised at
    // rasterWidth × rasterHeight (one of them 0: keep the aspect ratio; both 0: its own
    // size); a PNG always has its own size and ignores the raster size.
    static Texture* get(const std::string& path, int rasterWidth = 0, int rasterHeight = 0);
    // A texture from encoded image bytes (a downloaded PNG or SVG), cached under key.
    static Texture* fromMemory(const std::string& key, const void* data, size_t size, int rasterWidth = 0,
                               int rasterHeight = 0);
    // The magenta/black checker that stands in for a missing image.
    static Texture* placeholder();
    // A 1×1 white texture (solid fills that must batch with textured draws).
    static Texture* white();
    // How many textures are cached (tests).
    static size_t cachedCount();
    // Releases every GPU copy (renderer shutdown); the textures stay valid.
    static void releaseGpu();
    // Forgets every cached texture (tests only: invalidates every Texture* handed out).
    static void clear();
};

}  // namespace engine
