// Images as bytes and pixels, for images that arrive at run time (downloads) rather than from
// the packaged assets: decoding to RGBA pixels, textures the caller owns (not in the texture
// cache, so they can be let go of), and PNG encoding of a texture's pixels.
//
//   engine::DecodedImage image;
//   std::string why;
//   if (engine::decodePng(bytes.data(), bytes.size(), image, why))          // any thread
//       texture = engine::textureFromPixels("https://…/a.png", std::move(image));   // main thread
//
// PNG decoding goes through libpng alone and is safe on any thread, so a worker can decode
// while the frame goes on; other formats (SVG, JPEG) decode through SDL_image on the main
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × 4 bytes, rows top to bottom
};

// Decoded pixels already laid out as a texture keeps them, made on any thread: turning them into
// a texture on the main thread then copies nothing.
class TexturePixels {
public:
    TexturePixels() = default;
    ~TexturePixels();
    TexturePixels(TexturePixels&& other) noexcept : _surface(other._surface) { other._surface = nullptr; }
    TexturePixels& operator=(TexturePixels&& other) noexcept;
    TexturePixels(const TexturePixels&) = delete;
    TexturePixels& operator=(const TexturePixels&) = delete;
    bool empty() const { return _surface == nullptr; }

private:
    friend bool decodePng(const void*, std::size_t, TexturePixels&, std::string&);
    friend std::unique_ptr<Texture> textureFromPixels(std::string, TexturePixels&&);
    SDL_Surface* _surface = nullptr;
};

// The most pixels a picture that arrives at run time may have (4096 × 4096): a larger one is
// refused from its header, before its pixels are decoded (a small file can ask for gigabytes).
inline constexpr long long kMaxPicturePixels = 4096LL * 4096;

// Whether the picture in the bytes, drawn at rasterWidth × rasterHeight (0: its own size, for an
// SVG; the others always have their own), stays within kMaxPicturePixels; false with the reason.
// Read from the header of a PNG, a JPEG, a WebP, a GIF or a BMP and from the document of an SVG;
// other bytes are left to their decoder. Any thread.
bool pictureWithinBudget(const void* data, std::size_t size, int rasterWidth, int rasterHeight, std::string& why);

// True for bytes that begin with the PNG signature.
bool looksLikePng(const void* data, std::size_t size);
// PNG bytes to RGBA pixels. Any thread. False with the reason when the bytes are not a whole PNG.
bool decodePng(const void* data, std::size_t size, DecodedImage& out, std::string& error);
bool decodePng(const void* data, std::size_t size, TexturePixels& out, std::string& error);
// Any image format the engine reads (PNG, SVG with a size, JPEG ...). Main thread.
bool decodeImage(const void* data, std::size_t size, DecodedImage& out, std::string& error);

// A texture of the pixels, owned by the caller (the texture cache does not know it). Main thread.
std::unique_ptr<Texture> textureFromPixels(std::string key, DecodedImage&& image);
std::unique_ptr<Texture> textureFromPixels(std::string key, TexturePixels&& pixels);

// A copy of the texture's pixels. False when the texture holds none on the CPU (an image read
// from a file lets go of them once drawn; textures from textureFromPixels keep theirs). Main thread.
bool pixelsOf(const Texture& texture, DecodedImage& out);
// Pixels as PNG bytes. Any thread.
bool encodePng(const DecodedImage& image, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace engine
