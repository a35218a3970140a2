// Writing screenshots as PNG with libpng at a fast compression level: a frame of the game is
// mostly flat colour, which zlib's fastest level packs nearly as small as its default, in a
// fraction of the time (SDL_image's writer offers no level).
//
//   std::string why;
//   if (!engine::writePng(surface, "shot.png", why)) Log::error("... " + why);
#pragma once

#include <string>

struct SDL_Surface;

namespace engine {

// Saves a 32-bit surface (ARGB8888 or RGBA32) as an 8-bit RGBA PNG. False, with the reason
// in `error`, when the file cannot be written or the format is not one of those.
bool writePng(const SDL_Surface* surface, const std::string& path, std::string& error);

}  // namespace engine
