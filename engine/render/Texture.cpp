// Texture loading and the texture cache: PNG and SVG through SDL2_image, the checker
// placeholder for images that cannot be read, and the lazily made GPU copies.
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/SvgSize.h"

namespace engine {
namespace {

using Key = std::tuple<std::string, int, int>;

std::map<Key, std::unique_ptr<Texture>>& cache() {
    static std::map<Key, std::unique_ptr<Texture>> c;
    return c;
}

bool isSvg(const std::string& path) {
    const auto ext = std::filesystem::path(path).extension().string();
    return ext == ".svg" || ext == ".SVG";
}

// Every texture keeps RGBA32 pixels so uploads and atlas writes need one format only.
SDL_Surface* toRgba(SDL_Surface* loaded) {
    if (!loaded) return nullptr;
    if (loaded->format->format == SDL_PIXELFORMAT_RGBA32) return loaded;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return converted;
}

SDL_Surface* makeChecker(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const int cell = std::max(4, std::min(w, h) / 8);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const bool magenta = ((x / cell) + (y / cell)) % 2 == 0;
            row[x] = magenta ? SDL_MapRGBA(s->format, 255, 0, 255, 255) : SDL_MapRGBA(s->format, 0, 0, 0, 255);
        }
    }
    return s;
}

// An SVG at the asked size; one side 0 keeps the aspect ratio of the document.
SDL_Surface* loadSvg(SDL_RWops* rw, int w, int h) {
    if (w <= 0 && h <= 0) return IMG_LoadTyped_RW(rw, 1, "SVG");
    if (w <= 0 || h <= 0) {
        const Sint64 start = SDL_RWtell(rw);
        SDL_Surface* natural = IMG_LoadTyped_RW(rw, 0, "SVG");
        if (!natural) { SDL_RWclose(rw); return nullptr; }
        if (w <= 0) w = std::max(1, static_cast<int>(std::lround(double(natural->w) * h / natural->h)));
        if (h <= 0) h = std::max(1, static_cast<int>(std::lround(double(natural->h) * w / natural->w)));
        SDL_FreeSurface(natural);
        SDL_RWseek(rw, start, RW_SEEK_SET);
    }
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

SDL_Surface* decode(SDL_RWops* rw, bool svg, int w, int h) {
    if (!rw) return nullptr;
    if (!svg) return toRgba(IMG_Load_RW(rw, 1));
    // SDL2_image fails on an SVG without a size but keeps the document it parsed: such a file
    // is refused before it gets there, with the reason as the image error.
    size_t size = 0;
    void* bytes = SDL_LoadFile_RW(rw, &size, 1);
    if (!bytes) return nullptr;
    std::string why;
    SDL_Surface* s = nullptr;
    if (svgDeclaresSize(std::string_view(static_cast<const char*>(bytes), size), why))
        s = toRgba(loadSvg(SDL_RWFromConstMem(bytes, static_cast<int>(size)), w, h));
    else
        IMG_SetError("%s", why.c_str());
    SDL_free(bytes);
    return s;
}

// Every live texture, cached or not (font atlases), so GPU copies can all be dropped.
// Never destroyed: textures cached in other statics leave it during exit.
std::vector<Texture*>& live() {
    static auto* v = new std::vector<Texture*>();
    return *v;
}

Texture* store(Key key, std::unique_ptr<Texture> t) {
    Texture* raw = t.get();
    cache()[std::move(key)] = std::move(t);
    return raw;
}

Texture* placeholderFor(const Key& key, int w, int h) {
    const int pw = w > 0 ? w : (h > 0 ? h : 64), ph = h > 0 ? h : pw;
    return store(key, Texture::fromSurface(std::get<0>(key), makeChecker(pw, ph), true));
}

}  // namespace

Texture::~Texture() {
    std::erase(live(), this);
    releaseGpu();
    if (_surface) SDL_FreeSurface(_surface);
}

std::unique_ptr<Texture> Texture::fromSurface(std::string path, SDL_Surface* surface, bool placeholder) {
    std::unique_ptr<Texture> t(new Texture());
    t->_path = std::move(path);
    t->_surface = surface;
    t->_width = surface ? surface->w : 0;
    t->_height = surface ? surface->h : 0;
    t->_placeholder = placeholder;
    live().push_back(t.get());
    return t;
}

void Texture::setFilter(TextureFilter filter) {
    _filter = filter;
    if (_gpu)
        SDL_SetTextureScaleMode(_gpu, filter == TextureFilter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

SDL_Texture* Texture::sdlTexture(SDL_Renderer* renderer) {
    if (!_surface || !renderer) return nullptr;
    if (_gpu && _gpuOwner != renderer) releaseGpu();
    if (!_gpu) {
        _gpu = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, _width, _height);
        if (!_gpu) {
            Log::error("Cannot make a texture for " + _path + ": " + SDL_GetError());
            return nullptr;
        }
        _gpuOwner = renderer;
        SDL_SetTextureBlendMode(_gpu, SDL_BLENDMODE_BLEND);
        setFilter(_filter);
        _dirty = true;
    }
    if (_dirty) {
        SDL_UpdateTexture(_gpu, nullptr, _surface->pixels, _surface->pitch);
        _dirty = false;
    }
    return _gpu;
}

void Texture::releaseGpu() {
    // A renderer that is gone took its textures with it.
    if (_gpu && _gpuOwner == detail::liveRenderer()) SDL_DestroyTexture(_gpu);
    _gpu = nullptr;
    _gpuOwner = nullptr;
    _dirty = true;
}

Texture* Textures::get(const std::string& path, int rasterWidth, int rasterHeight) {
    const bool svg = isSvg(path);
    if (!svg) rasterWidth = rasterHeight = 0;
    Key key{path, rasterWidth, rasterHeight};
    if (auto it = cache().find(key); it != cache().end()) return it->second.get();

    const std::filesystem::path file =
        std::filesystem::path(path).is_absolute() ? std::filesystem::path(path) : Paths::asset(path);
    SDL_Surface* s = decode(SDL_RWFromFile(file.string().c_str(), "rb"), svg, rasterWidth, rasterHeight);
    if (!s) {
        Log::error("Cannot load image " + file.string() + ": " + IMG_GetError() + " (drawing a placeholder)");
        return placeholderFor(key, rasterWidth, rasterHeight);
    }
    return store(std::move(key), Texture::fromSurface(path, s));
}

Texture* Textures::fromMemory(const std::string& key, const void* data, size_t size, int rasterWidth,
                              int rasterHeight) {
    Key k{"memory:" + key, rasterWidth, rasterHeight};
    if (auto it = cache().find(k); it != cache().end()) return it->second.get();
    SDL_RWops* rw = size ? SDL_RWFromConstMem(data, static_cast<int>(size)) : nullptr;
    const bool svg = rw && IMG_isSVG(rw);
    SDL_Surface* s = decode(rw, svg, rasterWidth, rasterHeight);
    if (!s) {
        Log::error("Cannot decode image " + key + ": " + (size ? IMG_GetError() : "no bytes") +
                   " (drawing a placeholder)");
        return placeholderFor(k, rasterWidth, rasterHeight);
    }
    return store(std::move(k), Texture::fromSurface(key, s));
}

Texture* Textures::placeholder() {
    Key key{"<placeholder>", 0, 0};
    if (auto it = cache().find(key); it != cache().end()) return it->second.get();
    return placeholderFor(key, 64, 64);
}

Texture* Textures::white() {
    Key key{"<white>", 0, 0};
    if (auto it = cache().find(key); it != cache().end()) return it->second.get();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    return store(key, Texture::fromSurface("<white>", s));
}

size_t Textures::cachedCount() { return cache().size(); }

void Textures::releaseGpu() {
    for (Texture* t : live()) t->releaseGpu();
}

void Textures::clear() { cache().clear(); }

}  // namespace engine
