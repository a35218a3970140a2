// The pictures of the house adverts (the interstitial's poster, the video's card, the banner's
// picture; the cross promotion shows the same adverts) fetched by URL through the resource
// loader, rather than read from the packaged files by the ad network itself. Each picture of
// the catalogue (assets/ads/house_adverts.json) is fetched from one folder URL under its file
// name, and kept as a PNG copy in the writable folder, which later runs load instead.
//
// The folder is the build setting ads_creatives_url: a URL (http(s):// or file://), an absolute
// path, or a path inside the packaged assets; empty (and shipped as "ads/"): the packaged ads/
// folder, through its file:// URL.
//
//     ads_creatives_url "http://127.0.0.1:8000/creatives"
//     ads/poster_lullaby.svg  ->  http://127.0.0.1:8000/creatives/poster_lullaby.svg
//                                 (copy: <writable folder>/poster_lullaby.svg.png)
//
// A picture is asked for when an advert first draws it. Until it has arrived, and for the rest
// of the run when it cannot be had (no answer, an error, bytes that are no image: one error line
// naming the URL), the advert draws the packaged file (or, for a picture the catalogue names
// by URL, the placeholder): no frame ever waits for a download. Headless, downloads complete on
// the frame clock, so runs repeat.
//
// Main thread.
#pragma once

#include <optional>
#include <string>

namespace Quillon::Utils {

class HouseCreativeImages {
public:
    static constexpr const char* kDefaultFolder = "ads/";

    // Puts the fetching in place of the ad network's packaged-file loading (the boot scene and
    // the adverts scene do); a second call does nothing.
    static void Install();
    // Back to the packaged files; every picture is forgotten.
    static void Uninstall();

    // The folder to use, in place of the start-up's build settings (a scene without the
    // start-up; tests). None: the build settings' again.
    static void UseFolder(std::optional<std::string> setting);
    // The folder URL a setting names, ending in "/".
    static std::string FolderUrlOf(const std::string& setting);
    // The URL a picture of the catalogue is fetched from: the folder URL + its file name
    // (escaped); a picture the catalogue names by URL is fetched from that URL.
    static std::string UrlOf(const std::string& pathOrUrl);

    // Forgets every picture and the folder (tests).
    static void Reset();
};

}  // namespace Quillon::Utils
