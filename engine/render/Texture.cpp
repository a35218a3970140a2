// Texture loading and the texture cache: PNG and SVG through SDL2_image, the checker
// placeholder for images that cannot be read, and the lazily made GPU copies (uploaded by
// the changed rectangle; file images then drop their CPU pixels).
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <map>
#include <tuple>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/Renderer.h"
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

// The size an SVG document declares on its one <svg> element (width="256" height="300", in
// whole pixels), as SDL_image rasterises it at its own size: read from the text, so that
// keeping the aspect ratio costs no rasterisation at the natural size. False for any other
// form of size (units, fractions, percentages, a viewBox alone, nested documents), which the
// caller leaves to SDL_image.
bool declaredSvgSize(std::string_view text, int& w, int& h) {
    const size_t open = text.find("<svg");
    if (open == std::string_view::npos || text.find("<svg", open + 4) != std::string_view::npos) return false;
    const size_t close = text.find('>', open);
    if (close == std::string_view::npos) return false;
    const std::string_view tag = text.substr(open, close - open);
    auto attribute = [&](std::string_view name, int& out) {
        for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
            // A whole attribute name: after a space, followed by =" or ='
            const std::string_view rest = tag.substr(at + name.size());
            if (!std::isspace(static_cast<unsigned char>(tag[at - 1])) || rest.size() < 2 || rest[0] != '=' ||
                (rest[1] != '"' && rest[1] != '\''))
                continue;
            const size_t from = at + name.size() + 2, to = tag.find(rest[1], from);
            if (to == std::string_view::npos) return false;
            std::string_view value = tag.substr(from, to - from);
            if (value.ends_with("px")) value.remove_suffix(2);
            // Whole pixels only: they read the same here as in the SVG parser.
            if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string_view::npos)
                return false;
            out = std::atoi(std::string(value).c_str());
            return out > 0;
        }
        return false;
    };
    return attribute("width", w) && attribute("height", h);
}

// Completes an asked size from a document's own size: one side 0 keeps the aspect ratio.
void keepAspect(int nw, int nh, int& w, int& h) {
    if (w <= 0) w = std::max(1, static_cast<int>(std::lround(double(nw) * h / nh)));
    if (h <= 0) h = std::max(1, static_cast<int>(std::lround(double(nh) * w / nw)));
}

// The size of the surface SDL_image rasterises a document of declared size nw × nh into when
// asked for w × h (both set): the document scaled to fit, sides rounded up.
void svgSurfaceSize(int nw, int nh, int w, int h, int& outW, int& outH) {
    const float iw = static_cast<float>(nw), ih = static_cast<float>(nh);
    const float scale = std::min(static_cast<float>(w) / iw, static_cast<float>(h) / ih);
    outW = static_cast<int>(std::ceil(iw * scale));
    outH = static_cast<int>(std::ceil(ih * scale));
}

// Headless, most images are never drawn: a sound SVG whose size is certain is rasterised only
// when a frame first needs it. True, with the size rasterising it would give, for a document
// that passes the load's own check and declares one size in whole pixels (such a document cannot
// fail to rasterise); any other goes the usual way, and fails the usual way.
bool deferrableSvg(std::string_view document, int rasterWidth, int rasterHeight, int& outW, int& outH) {
    std::string why;
    int nw = 0, nh = 0;
    if (!svgDeclaresSize(document, why) || !declaredSvgSize(document, nw, nh)) return false;
    int w = rasterWidth, h = rasterHeight;
    if (w <= 0 && h <= 0) w = nw, h = nh;
    else keepAspect(nw, nh, w, h);
    svgSurfaceSize(nw, nh, w, h, outW, outH);
    return true;
}

// Whether this load may wait for a first draw (a headless run's renderer).
bool deferringRaster() { return Renderer::initialized() && Renderer::headless(); }

// An SVG document at the asked size; one side 0 keeps the aspect ratio of the document.
SDL_Surface* loadSvg(std::string_view document, int w, int h) {
    auto open = [&] { return SDL_RWFromConstMem(document.data(), static_cast<int>(document.size())); };
    if (w <= 0 && h <= 0) return IMG_LoadTyped_RW(open(), 1, "SVG");
    if (int nw = 0, nh = 0; (w <= 0) != (h <= 0) && declaredSvgSize(document, nw, nh)) keepAspect(nw, nh, w, h);
    if (w <= 0 || h <= 0) {
        SDL_Surface* natural = IMG_LoadTyped_RW(open(), 1, "SVG");
        if (!natural) return nullptr;
        keepAspect(natural->w, natural->h, w, h);
        SDL_FreeSurface(natural);
    }
    SDL_RWops* rw = open();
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
    const std::string_view document(static_cast<const char*>(bytes), size);
    std::string why;
    SDL_Surface* s = nullptr;
    if (svgDeclaresSize(document, why))
        s = toRgba(loadSvg(document, w, h));
    else
        IMG_SetError("%s", why.c_str());
    SDL_free(bytes);
    return s;
}

SDL_Surface* decodeFile(const std::string& file, bool svg, int w, int h) {
    return decode(SDL_RWFromFile(file.c_str(), "rb"), svg, w, h);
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
    t->markDirty();
    live().push_back(t.get());
    return t;
}

void Texture::markDirty() { markDirty(0, 0, _width, _height); }

void Texture::markDirty(int x, int y, int w, int h) {
    ++_version;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(_width, x + w), y1 = std::min(_height, y + h);
    if (x0 >= x1 || y0 >= y1) return;
    if (!_dirty) {
        _dirtyX0 = x0, _dirtyY0 = y0, _dirtyX1 = x1, _dirtyY1 = y1;
        _dirty = true;
        return;
    }
    _dirtyX0 = std::min(_dirtyX0, x0), _dirtyY0 = std::min(_dirtyY0, y0);
    _dirtyX1 = std::max(_dirtyX1, x1), _dirtyY1 = std::max(_dirtyY1, y1);
}

void Texture::replaceSurface(SDL_Surface* surface) {
    ++_version;
    releaseGpu();
    if (_surface) SDL_FreeSurface(_surface);
    _surface = surface;
    _width = surface ? surface->w : 0;
    _height = surface ? surface->h : 0;
    _sourceFile.clear();  // the pixels are ours now, not the file's
    std::vector<uint8_t>().swap(_sourceBytes);
    _decoded = true;
    _dirty = false;
    markDirty();
}

void Texture::setUvSpace(int width, int height) {
    _uvScale = {_width > 0 && width > 0 ? float(width) / _width : 1.0f,
                _height > 0 && height > 0 ? float(height) / _height : 1.0f};
}

size_t Texture::cpuBytes() const { return _surface ? static_cast<size_t>(_surface->h) * _surface->pitch : 0; }

bool Texture::reload() {
    const bool fromBytes = _sourceFile.empty();
    if (fromBytes && _sourceBytes.empty()) return false;
    SDL_Surface* s = fromBytes ? decode(SDL_RWFromConstMem(_sourceBytes.data(), static_cast<int>(_sourceBytes.size())),
                                        _svg, _rasterWidth, _rasterHeight)
                               : decodeFile(_sourceFile, _svg, _rasterWidth, _rasterHeight);
    const std::string& source = fromBytes ? _path : _sourceFile;
    // Pixels made from bytes are kept from now on, as those of any image decoded from memory.
    if (fromBytes) std::vector<uint8_t>().swap(_sourceBytes);
    if (s && s->w == _width && s->h == _height) {
        _surface = s;
        _decoded = true;
        return true;
    }
    if (s && !_decoded) {  // a deferred image whose size was foreseen wrong: its own size wins
        Log::warning("Image " + source + " came out " + std::to_string(s->w) + "x" + std::to_string(s->h) +
                     ", not the foreseen " + std::to_string(_width) + "x" + std::to_string(_height));
        _surface = s;
        _width = s->w;
        _height = s->h;
        _decoded = true;
        markDirty();
        return true;
    }
    // The file changed or went away since it was first read: the checker keeps the size.
    Log::error(std::string(fromBytes ? "Cannot decode image " : "Cannot load image ") + source +
               (_decoded ? " again: " : ": ") +
               (s ? std::string("its size changed") : std::string(IMG_GetError())) + " (drawing a placeholder)");
    if (s) SDL_FreeSurface(s);
    _surface = makeChecker(std::max(1, _width), std::max(1, _height));
    _placeholder = true;
    _sourceFile.clear();
    return _surface != nullptr;
}

void Texture::setFilter(TextureFilter filter) {
    _filter = filter;
    if (_gpu)
        SDL_SetTextureScaleMode(_gpu, filter == TextureFilter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

SDL_Texture* Texture::sdlTexture(SDL_Renderer* renderer) {
    if (!renderer || _width <= 0 || _height <= 0) return nullptr;
    if (_gpu && _gpuOwner != renderer) releaseGpu();
    if (!_gpu) {
        if (!_surface && !reload()) return nullptr;
        _gpu = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, _width, _height);
        if (!_gpu) {
            Log::error("Cannot make a texture for " + _path + ": " + SDL_GetError());
            return nullptr;
        }
        _gpuOwner = renderer;
        SDL_SetTextureBlendMode(_gpu, SDL_BLENDMODE_BLEND);
        setFilter(_filter);
        markDirty();
    }
    if (_dirty && _surface) {
        const SDL_Rect r{_dirtyX0, _dirtyY0, _dirtyX1 - _dirtyX0, _dirtyY1 - _dirtyY0};
        const auto* first = static_cast<const uint8_t*>(_surface->pixels) + r.y * _surface->pitch + r.x * 4;
        SDL_UpdateTexture(_gpu, &r, first, _surface->pitch);
        _dirty = false;
    }
    if (!_sourceFile.empty() && _surface) {  // the file keeps the image; the GPU has it now
        SDL_FreeSurface(_surface);
        _surface = nullptr;
    }
    return _gpu;
}

bool Texture::ensurePixels() { return _surface || reload(); }

Color Texture::pixelAt(int x, int y) {
    ensurePixels();
    if (!_surface || x < 0 || y < 0 || x >= _width || y >= _height) return Color::clear();
    const auto* p = static_cast<const uint8_t*>(_surface->pixels) + y * _surface->pitch + x * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::releaseGpu() {
    // A renderer that is gone took its textures with it.
    if (_gpu && _gpuOwner == detail::liveRenderer()) SDL_DestroyTexture(_gpu);
    _gpu = nullptr;
    _gpuOwner = nullptr;
    markDirty();
}

Texture* Textures::get(const std::string& path, int rasterWidth, int rasterHeight) {
    const bool svg = isSvg(path);
    if (!svg) rasterWidth = rasterHeight = 0;
    Key key{path, rasterWidth, rasterHeight};
    if (auto it = cache().find(key); it != cache().end()) return it->second.get();

    const std::filesystem::path file =
        std::filesystem::path(path).is_absolute() ? std::filesystem::path(path) : Paths::asset(path);
    if (svg && deferringRaster()) {
        size_t size = 0;
        void* bytes = SDL_LoadFile(file.string().c_str(), &size);
        const std::string_view document(static_cast<const char*>(bytes), bytes ? size : 0);
        int w = 0, h = 0;
        const bool sized = bytes && deferrableSvg(document, rasterWidth, rasterHeight, w, h);
        SDL_free(bytes);
        if (sized) {
            std::unique_ptr<Texture> t = Texture::fromSurface(path, nullptr);
            t->_width = w;
            t->_height = h;
            t->_sourceFile = file.string();
            t->_svg = true;
            t->_rasterWidth = rasterWidth;
            t->_rasterHeight = rasterHeight;
            t->_decoded = false;
            return store(std::move(key), std::move(t));
        }
    }
    SDL_Surface* s = decodeFile(file.string(), svg, rasterWidth, rasterHeight);
    if (!s) {
        Log::error("Cannot load image " + file.string() + ": " + IMG_GetError() + " (drawing a placeholder)");
        return placeholderFor(key, rasterWidth, rasterHeight);
    }
    std::unique_ptr<Texture> t = Texture::fromSurface(path, s);
    t->_sourceFile = file.string();
    t->_svg = svg;
    t->_rasterWidth = rasterWidth;
    t->_rasterHeight = rasterHeight;
    return store(std::move(key), std::move(t));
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

void Textures::decodeAsync(std::string key, std::vector<uint8_t> bytes, int rasterWidth, int rasterHeight,
                           Decoded done) {
    struct Job {
        std::string key;
        std::vector<uint8_t> bytes;
        SDL_Surface* surface = nullptr;
        std::string error;
        bool deferred = false;  // headless: the bytes are kept for the first draw
        int width = 0, height = 0;
        ~Job() { if (surface) SDL_FreeSurface(surface); }
    };
    auto job = std::make_shared<Job>();
    job->key = std::move(key);
    job->bytes = std::move(bytes);
    const bool mayDefer = deferringRaster();
    Requests::runAsync(
        [job, rasterWidth, rasterHeight, mayDefer] {
            // Worker thread: only the decoder runs here; the texture is made on the main thread.
            SDL_RWops* rw = job->bytes.empty()
                                ? nullptr
                                : SDL_RWFromConstMem(job->bytes.data(), static_cast<int>(job->bytes.size()));
            const bool svg = rw && IMG_isSVG(rw);
            const std::string_view document(reinterpret_cast<const char*>(job->bytes.data()), job->bytes.size());
            // Bytes from outside: a decompression bomb is refused from its header or document.
            if (std::string why; !pictureWithinBudget(job->bytes.data(), job->bytes.size(), rasterWidth, rasterHeight, why)) {
                if (rw) SDL_RWclose(rw);
                job->error = "Cannot decode image " + job->key + ": " + why;
                std::vector<uint8_t>().swap(job->bytes);
                return;
            }
            if (svg && mayDefer && deferrableSvg(document, rasterWidth, rasterHeight, job->width, job->height)) {
                SDL_RWclose(rw);
                job->deferred = true;
                return;
            }
            job->surface = decode(rw, svg, rasterWidth, rasterHeight);
            if (!job->surface)
                job->error = "Cannot decode image " + job->key + ": " + (job->bytes.empty() ? "no bytes" : IMG_GetError());
            std::vector<uint8_t>().swap(job->bytes);
        },
        [job, rasterWidth, rasterHeight, done = std::move(done)] {
            std::unique_ptr<Texture> t;
            if (job->deferred) {
                t = Texture::fromSurface(job->key, nullptr);
                t->_width = job->width;
                t->_height = job->height;
                t->_sourceBytes = std::move(job->bytes);
                t->_svg = true;
                t->_rasterWidth = rasterWidth;
                t->_rasterHeight = rasterHeight;
                t->_decoded = false;
            } else if (job->surface) {
                t = Texture::fromSurface(job->key, job->surface);
                job->surface = nullptr;
            }
            if (done) done(std::move(t), job->error);
        });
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

size_t Textures::cpuBytes() {
    size_t total = 0;
    for (const Texture* t : live()) total += t->cpuBytes();
    return total;
}

void Textures::releaseGpu() {
    for (Texture* t : live()) t->releaseGpu();
}

void Textures::clear() { cache().clear(); }

}  // namespace engine
