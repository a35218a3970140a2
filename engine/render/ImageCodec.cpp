// Run-time images: libpng's simplified reading and writing API in memory, SDL_image for the
// other formats, and owned textures made from RGBA pixels.
#include "engine/render/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/render/SvgSize.h"

namespace engine {
namespace {

// Larger images are refused before their pixels are allocated: a downloaded file must not be
// able to ask for gigabytes.
constexpr png_uint_32 kMaxSide_px = 16384;

}  // namespace

// The length test comes first because png_sig_cmp reads eight bytes; it also keeps an empty buffer
// from being read at all. png_sig_cmp returns 0 on a match.
bool looksLikePng(const void* data, std::size_t size) {
    return size >= 8 && png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) == 0;
}

namespace {

// Takes doubles because an SVG's scaled size may be fractional, and rounds them for the message.
// The limit is divided by 1024 × 1024, so 4096 × 4096 is reported as 16 million.
std::string tooManyPixels(const char* kind, double width, double height) {
    return std::string(kind) + " image of " + std::to_string(std::llround(width)) + "x" +
           std::to_string(std::llround(height)) + " pixels (a picture may have at most " +
           std::to_string(kMaxPicturePixels / (1024 * 1024)) + " million; refused before decoding)";
}

// The size a JPEG declares in its first start-of-frame segment; false when none is found.
bool jpegSize(const std::uint8_t* p, std::size_t size, double& w, double& h) {
    // FF D8 is the JPEG start-of-image marker; the segments are walked from the byte after it.
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    // The bound covers p[at + 8], the furthest byte a frame header reads here, so a file cut short
    // ends the loop instead of being read past its end.
    for (std::size_t at = 2; at + 9 <= size;) {
        if (p[at] != 0xFF) return false;
        const std::uint8_t marker = p[at + 1];
        // A marker may be preceded by any number of FF bytes, so step one byte and look again.
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const std::size_t length = (std::size_t{p[at + 2]} << 8) | p[at + 3];
        // C0 to CF are start-of-frame markers except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic coding conditions), whose payloads hold no picture size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After the marker, the length and one byte of sample precision come height, then
            // width, both big-endian.
            h = (p[at + 5] << 8) | p[at + 6];
            w = (p[at + 7] << 8) | p[at + 8];
            return true;
        }
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2) return false;
        // The two marker bytes are outside the length: a segment at 2 with length 16 puts the next
        // marker at 20.
        at += 2 + length;
    }
    return false;
}

// The size a GIF (its logical screen) or a BMP declares in its header; false for other bytes.
bool gifOrBmpSize(const std::uint8_t* p, std::size_t size, double& w, double& h, const char*& kind) {
    // Neither reader checks bounds; the size tests below must pass before they are called.
    auto le16 = [p](std::size_t at) { return double(p[at] | (p[at + 1] << 8)); };
    auto le32 = [p](std::size_t at) {
        return double(static_cast<std::int32_t>(std::uint32_t(p[at]) | (std::uint32_t(p[at + 1]) << 8) |
                                                (std::uint32_t(p[at + 2]) << 16) | (std::uint32_t(p[at + 3]) << 24)));
    };
    // Four characters match both GIF87a and GIF89a; the last byte read is p[9].
    if (size >= 10 && std::memcmp(p, "GIF8", 4) == 0) {
        w = le16(6), h = le16(8), kind = "GIF";
        return true;
    }
    if (size >= 26 && p[0] == 'B' && p[1] == 'M') {
        // BMP sides are signed, and a negative height means rows stored top to bottom, so -600
        // counts as 600. The sign is dropped after the conversion to double, where even the
        // smallest 32-bit value has a positive counterpart.
        w = std::fabs(le32(18)), h = std::fabs(le32(22)), kind = "BMP";
        return true;
    }
    return false;
}

// The canvas a WebP declares in its first chunk (extended, lossless or lossy); false for other
// bytes.
bool webpSize(const std::uint8_t* p, std::size_t size, double& w, double& h) {
    // Thirty bytes reach the last one read by any of the three layouts, p[29].
    if (size < 30 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WEBP", 4) != 0) return false;
    auto le24 = [p](std::size_t at) { return double(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16)); };
    if (std::memcmp(p + 12, "VP8X", 4) == 0) {
        // The extended header stores each side less one in 24 bits: 1023 means 1024 pixels.
        w = le24(24) + 1, h = le24(27) + 1;
        return true;
    }
    if (std::memcmp(p + 12, "VP8L", 4) == 0 && p[20] == 0x2F) {
        // After the 2F signature byte come two 14-bit fields, low bits first, each holding a side
        // less one: width in bits 0 to 13, height in bits 14 to 27.
        const std::uint32_t bits = std::uint32_t(p[21]) | (std::uint32_t(p[22]) << 8) |
                                   (std::uint32_t(p[23]) << 16) | (std::uint32_t(p[24]) << 24);
        w = double(bits & 0x3FFF) + 1, h = double((bits >> 14) & 0x3FFF) + 1;
        return true;
    }
    // A lossy key frame has a three-byte frame tag, then the start code 9D 01 2A, then the sides.
    // Their top two bits are a scaling hint, hence the 14-bit mask; nothing is added here.
    if (std::memcmp(p + 12, "VP8 ", 4) == 0 && p[23] == 0x9D && p[24] == 0x01 && p[25] == 0x2A) {
        w = double((p[26] | (p[27] << 8)) & 0x3FFF), h = double((p[28] | (p[29] << 8)) & 0x3FFF);
        return true;
    }
    return false;
}

}  // namespace

// Tries each format by its leading bytes and leaves SVG, which has no fixed signature, to the
// last. A result of true therefore means "not known to be too large", not that the bytes will
// decode. why is written only when the answer is false.
bool pictureWithinBudget(const void* data, std::size_t size, int rasterWidth, int rasterHeight, std::string& why) {
    double w = 0, h = 0;
    const char* kind = "PNG";
    if (looksLikePng(data, size)) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, data, size)) return true;  // its decoder says why
        // Copied out before the read is abandoned; only the header has been parsed by now.
        w = image.width, h = image.height;
        png_image_free(&image);
    } else if (jpegSize(static_cast<const std::uint8_t*>(data), size, w, h)) {
        kind = "JPEG";
    } else if (webpSize(static_cast<const std::uint8_t*>(data), size, w, h)) {
        kind = "WebP";
    } else if (!gifOrBmpSize(static_cast<const std::uint8_t*>(data), size, w, h, kind)) {
        float nw = 0, nh = 0;
        if (!svgNaturalSize(std::string_view(static_cast<const char*>(data), size), nw, nh)) return true;
        kind = "SVG";
        // As the rasteriser scales it: one side given keeps the aspect ratio, both fit it inside.
        w = nw, h = nh;
        // A 200 × 100 drawing asked for at 1000 × 1000 scales by min(5, 10) = 5 and counts as 1000
        // × 500.
        if (rasterWidth > 0 && rasterHeight > 0) {
            const double scale = std::min(rasterWidth / w, rasterHeight / h);
            w *= scale, h *= scale;
        } else if (rasterWidth > 0) {
            // The height is scaled first because the ratio needs the old width: 200 × 100 at width
            // 1000 gives 500, then the width becomes 1000.
            h *= rasterWidth / w, w = rasterWidth;
        } else if (rasterHeight > 0) {
            w *= rasterHeight / h, h = rasterHeight;
        }
    }
    // The limit itself passes: 8192 × 2048 is exactly 4096 × 4096 pixels. Multiplying as doubles
    // avoids integer overflow on large declared sides.
    if (w * h <= static_cast<double>(kMaxPicturePixels)) return true;
    why = tooManyPixels(kind, w, h);
    return false;
}

namespace {

// Reads a PNG's header; false with the reason for bytes that are not a usable PNG.
bool beginPng(const void* data, std::size_t size, png_image& image, std::string& error) {
    // On success the libpng read stays open, and the caller must end it with finishPng or
    // png_image_free. Each failure here closes it or never opened it.
    if (!looksLikePng(data, size)) {
        error = "not a PNG image";
        return false;
    }
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        error = std::string("damaged PNG image (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide_px || image.height > kMaxSide_px) {
        error = "PNG image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " pixels (at most " + std::to_string(kMaxSide_px) + " a side)";
        png_image_free(&image);
        return false;
    }
    // Both limits matter: 16384 × 2048 passes the limit per side but has twice the pixels allowed.
    if (static_cast<long long>(image.width) * image.height > kMaxPicturePixels) {
        error = tooManyPixels("PNG", image.width, image.height);
        png_image_free(&image);
        return false;
    }
    // Makes libpng convert palette, grey or 16-bit files to 8-bit RGBA. It must be set before
    // PNG_IMAGE_SIZE is used, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    return true;
}

// Ends the read begun by beginPng either way: libpng releases its state when the read completes. A
// stride of 0 means tightly packed rows.
bool finishPng(png_image& image, void* pixels, int stride, std::string& error) {
    if (png_image_finish_read(&image, nullptr, pixels, stride, nullptr)) return true;
    error = std::string("damaged PNG image (") + image.message + ")";
    png_image_free(&image);
    return false;
}

}  // namespace

TexturePixels::~TexturePixels() {
    if (_surface) SDL_FreeSurface(_surface);
}

// Frees the surface held so far before taking the other's; the self-assignment test keeps it from
// freeing the one it is about to take.
TexturePixels& TexturePixels::operator=(TexturePixels&& other) noexcept {
    if (this != &other) {
        if (_surface) SDL_FreeSurface(_surface);
        _surface = other._surface;
        other._surface = nullptr;
    }
    return *this;
}

// When the header is refused, out keeps its old contents; when the pixels turn out damaged, it is
// emptied so no half-decoded picture is left.
bool decodePng(const void* data, std::size_t size, DecodedImage& out, std::string& error) {
    png_image image;
    if (!beginPng(data, size, image, error)) return false;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!finishPng(image, out.rgba.data(), 0, error)) {
        out = {};
        return false;
    }
    return true;
}

// Decodes straight into a surface, so no second copy of the pixels exists. out is replaced only
// after the whole image has been read and is untouched on failure.
bool decodePng(const void* data, std::size_t size, TexturePixels& out, std::string& error) {
    png_image image;
    if (!beginPng(data, size, image, error)) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                                          static_cast<int>(image.height), 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("no memory for the image (") + SDL_GetError() + ")";
        png_image_free(&image);
        return false;
    }
    // The surface's own pitch is passed as the stride because its rows may be padded.
    if (!finishPng(image, surface->pixels, surface->pitch, error)) {
        SDL_FreeSurface(surface);
        return false;
    }
    out = TexturePixels();
    out._surface = surface;
    return true;
}

bool decodeImage(const void* data, std::size_t size, DecodedImage& out, std::string& error) {
    if (looksLikePng(data, size)) return decodePng(data, size, out, error);
    // SDL_RWFromConstMem takes an int length, so larger buffers are refused before the cast.
    if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = size == 0 ? "no bytes" : "too large";
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 makes IMG_Load_RW close rw whether or not it loads. A failure at any of these three
    // steps leaves rgba null and is reported once below.
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!rgba) {
        error = std::string("not an image the game reads (") + IMG_GetError() + ")";
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    // The result is packed at width × 4 bytes a row while the surface steps by pitch, hence the
    // copy row by row.
    out.rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}

// Copies the rows into a new surface. If that cannot be created the result is null and image keeps
// its pixels.
std::unique_ptr<Texture> textureFromPixels(std::string key, DecodedImage&& image) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4,
                    static_cast<std::size_t>(image.width) * 4);
    // Releases the source pixels before the texture is made, so both copies are not held longer
    // than needed.
    image = {};
    return Texture::fromSurface(std::move(key), surface);
}

std::unique_ptr<Texture> textureFromPixels(std::string key, TexturePixels&& pixels) {
    SDL_Surface* surface = pixels._surface;
    // Ownership leaves pixels here; otherwise its destructor would free the surface handed to the
    // texture. An empty pixels gives null.
    pixels._surface = nullptr;
    return surface ? Texture::fromSurface(std::move(key), surface) : nullptr;
}

bool pixelsOf(const Texture& texture, DecodedImage& out) {
    const SDL_Surface* surface = texture.surface();
    // Only RGBA32 surfaces are accepted, since the rows are copied byte for byte without
    // conversion.
    if (!surface || surface->format->format != SDL_PIXELFORMAT_RGBA32) return false;
    out.width = surface->w;
    out.height = surface->h;
    out.rgba.resize(static_cast<std::size_t>(surface->w) * surface->h * 4);
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * surface->w * 4,
                    static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    static_cast<std::size_t>(surface->w) * 4);
    return true;
}

bool encodePng(const DecodedImage& source, std::vector<std::uint8_t>& out, std::string& error) {
    // The buffer must match the sides exactly, because libpng is given only a pointer and would
    // read past a shorter one.
    if (source.width <= 0 || source.height <= 0 ||
        source.rgba.size() != static_cast<std::size_t>(source.width) * source.height * 4) {
        error = "no pixels to encode";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(source.width);
    image.height = static_cast<png_uint_32>(source.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This libpng macro runs the encoder without output to learn the size, and sets both image and
    // size by name. The pixels are therefore compressed twice.
    if (!png_image_write_get_memory_size(image, size, 0, source.rgba.data(), 0, nullptr)) {
        error = std::string("cannot encode PNG (") + image.message + ")";
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, source.rgba.data(), 0, nullptr)) {
        error = std::string("cannot encode PNG (") + image.message + ")";
        out.clear();
        return false;
    }
    // The second pass stores the number of bytes it wrote in size; the buffer is cut to that.
    out.resize(size);
    return true;
}

}  // namespace engine
