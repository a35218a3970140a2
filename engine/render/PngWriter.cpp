// PNG output through libpng: rows straight from the surface, byte order fixed by libpng's
// transforms, errors turned into text instead of libpng's default abort.
#include "engine/render/PngWriter.h"

#include <SDL.h>
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace engine {
namespace {

struct WriteState {
    std::string error;
};

void onError(png_structp png, png_const_charp message) {
    static_cast<WriteState*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Everything libpng may jump out of, with nothing of ours changed after the setjmp.
bool writeImage(png_structp png, png_infop info, const SDL_Surface* surface, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_IHDR(png, info, surface->w, surface->h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The fastest deflate on unfiltered rows: on the game's frames (flat colour, a few
    // gradients) filtering costs more time than it saves bytes at this level.
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    // ARGB8888 is B, G, R, A in memory on little-endian machines, A, R, G, B on big-endian.
    if (surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
            png_set_bgr(png);
        } else {
            png_set_swap_alpha(png);
        }
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePng(const SDL_Surface* surface, const std::string& path, std::string& error) {
    if (!surface || !surface->pixels) {
        error = "no frame to save";
        return false;
    }
    const Uint32 format = surface->format->format;
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGBA32) {
        error = std::string("unsupported pixel format ") + SDL_GetPixelFormatName(format);
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(surface->h));
    for (int y = 0; y < surface->h; ++y)
        rows[y] = static_cast<png_bytep>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    WriteState state;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info) {
        png_init_io(png, file);
        ok = writeImage(png, info, surface, rows.data());
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fclose(file) != 0 && ok) {
        state.error = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        error = state.error.empty() ? "the PNG writer could not start" : state.error;
        std::remove(path.c_str());
    }
    return ok;
}

}  // namespace engine
