// Textures: images (PNG or SVG) loaded once and cached by path and raster size.
//
//   engine::Texture* t = engine::Textures::get("art/ui/button.svg", 256, 96);   // SVG rasterised at 256×96
//   engine::Texture* p = engine::Textures::get("art/belt.png");                 // PNG at its own size
//
// Paths are relative to the packaged assets folder (absolute paths are taken as they are).
// get() never returns null: an image that cannot be read logs an error naming the file and
// gives a magenta/black checker placeholder, so the game runs on and the gap is visible.
//
// A texture keeps its pixels on the CPU until it is first drawn with a live renderer; textures
// therefore load fine before the renderer exists (headless runs, tests). In a headless run an
// SVG whose size its document declares (a file, or bytes given to decodeAsync) is rasterised
// only when a frame first draws it. Once its GPU copy is made, an image read from a file lets
// go of its CPU pixels (it reads the file again should the renderer ever need a new copy);
// textures that are written to (font atlases) or that came from bytes in memory keep theirs,
// and upload only the part that changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

namespace detail {
struct TextureVariants;
}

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
    // The CPU pixels (RGBA32); none once a file image has been uploaded. Writing to them
    // requires markDirty() afterwards (of the rectangle written, when known).
    SDL_Surface* surface() const { return _surface; }
    void markDirty();
    void markDirty(int x, int y, int w, int h);
    // Puts a new RGBA32 surface (of any size) in place of the pixels; the GPU copy is made anew.
    void replaceSurface(SDL_Surface* surface);
    // Texture coordinates drawn with this texture are fractions of uvSpace pixels rather than of
    // its own size (an atlas that grows keeps every coordinate it has handed out valid). The
    // renderer multiplies them by uvScale() when it draws.
    void setUvSpace(int width, int height);
    Vec2 uvScale() const { return _uvScale; }
    // Bumped whenever the pixels change: copies derived from them are stale when it moves.
    uint64_t version() const { return _version; }
    // Renderer internals: the copies derived from this texture (gamma, alpha mask), made on
    // demand and freed with it.
    detail::TextureVariants& variants();
    // The CPU pixels, read from the file again when they have gone to the GPU (the texture
    // lets go of them at its next draw); false when there are none to have.
    bool ensurePixels();
    // One pixel of the CPU copy (0..1 channels), read from the file again when the pixels have
    // gone to the GPU; transparent black outside the image.
    Color pixelAt(int x, int y);
    // Drops the GPU copy (the renderer is going away); the pixels stay, or are read again.
    void releaseGpu();
    // Bytes held for this texture on the CPU (its pixels, when it has them).
    size_t cpuBytes() const;

    // Takes ownership of an RGBA32 surface; the texture keeps it.
    static std::unique_ptr<Texture> fromSurface(std::string path, SDL_Surface* surface, bool placeholder = false);

private:
    friend class Textures;
    Texture() = default;
    // Makes the pixels again from the file they came from; false when that is not possible.
    bool reload();

    std::string _path;
    SDL_Surface* _surface = nullptr;
    SDL_Texture* _gpu = nullptr;
    SDL_Renderer* _gpuOwner = nullptr;
    int _width = 0, _height = 0;
    bool _placeholder = false;
    bool _dirty = false;        // the dirty rectangle needs uploading
    int _dirtyX0 = 0, _dirtyY0 = 0, _dirtyX1 = 0, _dirtyY1 = 0;  // [x0, x1) × [y0, y1)
    uint64_t _version = 0;
    std::unique_ptr<detail::TextureVariants> _variants;
    TextureFilter _filter = TextureFilter::Linear;
    Vec2 _uvScale{1, 1};
    // Set for images read from a file: they let go of their pixels once uploaded.
    std::string _sourceFile;
    // A headless SVG decoded from memory keeps its document until its first draw.
    std::vector<uint8_t> _sourceBytes;
    int _rasterWidth = 0, _rasterHeight = 0;
    bool _svg = false;
    bool _decoded = true;  // false while a headless SVG waits for its first draw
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
    // Decodes encoded image bytes (PNG, or SVG rasterised at rasterWidth × rasterHeight as for
    // get) on a worker thread; done runs on the main thread, at a Requests pump, with the
    // texture (the caller's, not cached) or none and what went wrong naming key. Bytes that
    // would make more than kMaxPicturePixels (ImageCodec.h) are refused before decoding.
    using Decoded = std::function<void(std::unique_ptr<Texture> texture, const std::string& error)>;
    static void decodeAsync(std::string key, std::vector<uint8_t> bytes, int rasterWidth, int rasterHeight,
                            Decoded done);
    // The magenta/black checker that stands in for a missing image.
    static Texture* placeholder();
    // A 1×1 white texture (solid fills that must batch with textured draws).
    static Texture* white();
    // How many textures are cached (tests).
    static size_t cachedCount();
    // Bytes of pixels every live texture holds on the CPU (benchmarks, the GM console).
    static size_t cpuBytes();
    // Releases every GPU copy (renderer shutdown); the textures stay valid.
    static void releaseGpu();
    // Forgets every cached texture (tests only: invalidates every Texture* handed out).
    static void clear();
};

}  // namespace engine
