/*
 * Keeps the house adverts, the turn counter and the picture loader in one function-local object
 * that the class's static methods share. The first call that needs an advert parses the packaged
 * JSON; later calls reuse the list, and next walks it in a circle. A failed read still leaves one
 * card in the list, so there is something to hand out. Nothing here is locked.
 */
#include "sdk/ads/HouseCreatives.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"
#include "engine/store/Json.h"

namespace sdk::ads {
namespace {

constexpr const char* kCatalogue = "ads/house_adverts.json";

struct Catalogue {
    bool read = false;
    std::vector<HouseCreative> adverts;
    std::string bannerImage;
    size_t turn = 0;
    HouseCreatives::ImageLoader loader;
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

engine::Color colourOf(const std::string& hex, engine::Color fallback) {
    // "#5B8C3A" is read as 0x5B8C3A. A wrong length, or a tail strtoul leaves unread as in
    // "#5B8C3G", gives the fallback.
    if (hex.size() != 7 || hex[0] != '#') return fallback;
    char* end = nullptr;
    const unsigned long v = std::strtoul(hex.c_str() + 1, &end, 16);
    if (*end != '\0') return fallback;
    return engine::Color::rgb(static_cast<uint32_t>(v));
}

void readCatalogue(Catalogue& c) {
    // Set before the read, so a missing or damaged file is tried and logged once and not on every
    // call.
    c.read = true;
    const auto path = engine::Paths::asset(kCatalogue);
    const auto json = engine::json::readFile(path);  // logs what is wrong, naming the file
    if (json && json->is_object()) {
        c.bannerImage = engine::json::get(*json, "banner_image", "");
        const auto it = json->find("adverts");
        if (it != json->end() && it->is_array()) {
            for (const auto& a : *it) {
                HouseCreative h;
                engine::json::read(a, "song", h.song);
                engine::json::read(a, "title", h.title);
                engine::json::read(a, "tagline", h.tagline);
                engine::json::read(a, "image", h.image);
                h.colour = colourOf(engine::json::get(a, "colour", ""), h.colour);
                // An entry without a title is left out.
                if (!h.title.empty()) c.adverts.push_back(std::move(h));
            }
        }
    }
    if (c.adverts.empty()) {
        if (json) engine::Log::error("House adverts: " + path.string() + " lists no advert");
        // A plain card, so an advert still shows.
        c.adverts.push_back({"", "Beat Kitchen", "Tap on the beat, feed the chef", "", {0.36f, 0.55f, 0.23f, 1}});
    }
}

}  // namespace

const std::vector<HouseCreative>& HouseCreatives::all() {
    Catalogue& c = catalogue();
    if (!c.read) readCatalogue(c);
    return c.adverts;
}

const HouseCreative& HouseCreatives::next() {
    const auto& adverts = all();
    Catalogue& c = catalogue();
    // The list has at least the plain card, so the modulo never divides by zero. With three
    // adverts, turns 0 to 3 pick 0, 1, 2, 0.
    const HouseCreative& h = adverts[c.turn % adverts.size()];
    ++c.turn;
    return h;
}

const std::string& HouseCreatives::bannerImage() {
    all();
    return catalogue().bannerImage;
}

void HouseCreatives::setImageLoader(ImageLoader loader) { catalogue().loader = std::move(loader); }

engine::Texture* HouseCreatives::loadCreativeImage(const std::string& pathOrUrl, int width, int height) {
    if (pathOrUrl.empty()) return engine::Textures::white();
    // When the custom loader returns null, the packaged lookup below is tried instead.
    if (const auto& loader = catalogue().loader) {
        if (engine::Texture* t = loader(pathOrUrl, width, height)) return t;
    }
    return engine::Textures::get(pathOrUrl, width, height);
}

void HouseCreatives::reset() {
    Catalogue& c = catalogue();
    // The loader is carried over the wipe: only the catalogue and the turn start afresh.
    ImageLoader keep = std::move(c.loader);
    c = Catalogue{};
    c.loader = std::move(keep);
}

}  // namespace sdk::ads
