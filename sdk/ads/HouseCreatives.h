// The house adverts the local networks show: our own songs that a new player has to unlock,
// each with a title, a line of text, a picture and a colour, read from the packaged
// assets/ads/house_adverts.json. The pictures are image files loaded by path or URL through
// one function (loadCreativeImage), which a game that fetches its creatives from a server
// replaces with its own loader.
//
//     {"banner_image": "ads/banner.svg",
//      "adverts": [{"song": "greensleeves", "title": "Greensleeves", "tagline": "…",
//                   "image": "ads/poster_strings.svg", "colour": "#5B8C3A"}, …]}
//
// A catalogue that is missing or damaged is reported once (naming the file) and the adverts
// show a plain card with the game's name. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Texture;
}

namespace sdk::ads {

struct HouseCreative {
    std::string song;     // the song's file name: its preview is songs/<song>.mp3
    std::string title;
    std::string tagline;
    std::string image;    // a path in the assets or a URL
    engine::Color colour{0.36f, 0.55f, 0.23f, 1};
};

class HouseCreatives {
public:
    // The catalogue, read on first use.
    static const std::vector<HouseCreative>& all();
    // The next advert in turn (the catalogue's order, round and round).
    static const HouseCreative& next();
    static const std::string& bannerImage();

    // How a creative's picture is loaded: by default the packaged image at that path
    // (engine::Textures); a loader of remote images replaces it. Never returns null.
    using ImageLoader = std::function<engine::Texture*(const std::string& pathOrUrl, int width, int height)>;
    static void setImageLoader(ImageLoader loader);
    static engine::Texture* loadCreativeImage(const std::string& pathOrUrl, int width, int height);

    // Tests: read the catalogue again, start the turn from the first.
    static void reset();
};

}  // namespace sdk::ads
