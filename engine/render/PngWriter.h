// Writing screenshots as PNG with libpng at zlib's fastest level: a 1080 x 1920 frame of the
// game takes a fifth of the time SDL_image's writer (default level, no way to choose) spends
// on it, for a file about one and a half times as large (a frame is mostly flat colour).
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
