// Sections: the folder and the URLs · the pictures.
#include "ads/HouseCreativeImages.h"

#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Url.h"
#include "engine/render/Texture.h"
#include "sdk/ads/HouseCreatives.h"
#include "services/GameInitialManager.h"
#include "utils/ResourceLoaderManager.h"

namespace Quillon::Utils {
namespace {

// Supplies the pictures of the house adverts to the ad SDK by fetching each from a URL through the
// resource loader. Install hands picture() to the SDK, which calls it whenever an advert draws; it
// returns the texture held, or null while there is none, and starts a fetch the first time. UrlOf
// makes the address from the folder URL, which is worked out once and kept until UseFolder or
// Reset clears it. The functions share one State, whose generation number lets a late answer be
// recognised and dropped after Reset.
enum class Fetch { NotAsked, OnItsWay, Failed };

struct Picture {
    Fetch fetch = Fetch::NotAsked;
    SpriteRef sprite;  // keeps the fetched pixels for as long as they are drawn
};

struct State {
    bool installed = false;
    std::optional<std::string> folderSetting;  // UseFolder's; none: the build settings'
    std::optional<std::string> folderUrl;      // resolved on the first picture asked for
    std::map<std::string, Picture, std::less<>> pictures;  // by the catalogue's path or URL
    int generation = 0;  // a fetch of an earlier generation finds its picture forgotten
};

// Built on first use, so no other static object's construction order matters.
State& S() {
    static State s;
    return s;
}

// A URL as the log shows it: without its credentials, query and fragment.
std::string shown(const std::string& url) { return engine::url::redacted(url); }

bool isUrl(const std::string& s) { return s.find("://") != std::string::npos; }

// Percent-encodes the UTF-8 bytes outside the URL's unreserved set, one byte at a time: a space
// (0x20) becomes "%20". The loop reads unsigned char because a negative char would give a negative
// index into kHex.
std::string escapedName(const std::string& name) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

const std::string& folderUrl() {
    State& s = S();
    if (!s.folderUrl) {
        std::string setting;
        // A setting given through UseFolder wins even when it is an empty string, which then means
        // the default folder and not the build settings. With neither source the setting stays
        // empty too.
        if (s.folderSetting) {
            setting = *s.folderSetting;
        } else if (const GameInitialManager* start = GameInitialManager::Live()) {
            if (const InitialSettingData* settings = start->InitSettingData()) setting = settings->ads_creatives_url;
        }
        s.folderUrl = HouseCreativeImages::FolderUrlOf(setting);
    }
    return *s.folderUrl;
}

// Declared ahead because Install passes it on before its body appears. The two int arguments are
// ignored.
engine::Texture* picture(const std::string& pathOrUrl, int, int);

}  // namespace

// ---------------------------------------------------------------------------------------
// The folder and the URLs
// ---------------------------------------------------------------------------------------

void HouseCreativeImages::Install() {
    State& s = S();
    if (s.installed) return;
    s.installed = true;
    sdk::ads::HouseCreatives::setImageLoader(picture);
}

void HouseCreativeImages::Uninstall() {
    sdk::ads::HouseCreatives::setImageLoader(nullptr);
    Reset();
    S().installed = false;
}

void HouseCreativeImages::UseFolder(std::optional<std::string> setting) {
    State& s = S();
    s.folderSetting = std::move(setting);
    // The resolved URL came from the old setting, so it is dropped and worked out again at the
    // next UrlOf.
    s.folderUrl.reset();
}

std::string HouseCreativeImages::FolderUrlOf(const std::string& setting) {
    std::string url;
    if (isUrl(setting)) url = setting;
    else if (setting.starts_with("/")) url = ResourceLoaderManager::FileUrlOf(setting);
    else url = ResourceLoaderManager::FileUrlOf(engine::Paths::asset(setting.empty() ? kDefaultFolder : setting).string());
    // UrlOf appends the file name directly, so the slash must be there: "/data/pics" and
    // "/data/pics/" have to lead to the same folder.
    if (!url.ends_with("/")) url += '/';
    return url;
}

std::string HouseCreativeImages::UrlOf(const std::string& pathOrUrl) {
    if (isUrl(pathOrUrl)) return pathOrUrl;
    return folderUrl() + escapedName(ResourceLoaderManager::FileNameOf(pathOrUrl));
}

void HouseCreativeImages::Reset() {
    State& s = S();
    const bool installed = s.installed;
    // The count goes up and is carried over the wipe. Starting again from 0 would let an answer
    // from before the Reset match and write into a new entry for the same path.
    const int generation = s.generation + 1;
    s = State{};
    s.installed = installed;
    s.generation = generation;
}

// ---------------------------------------------------------------------------------------
// The pictures
// ---------------------------------------------------------------------------------------

namespace {

void fetch(const std::string& pathOrUrl) {
    const std::string url = HouseCreativeImages::UrlOf(pathOrUrl);
    const int generation = S().generation;
    // Looks the entry up afresh when the answer comes, as a pointer kept from now would dangle if
    // Reset had cleared the map meanwhile.
    auto mine = [pathOrUrl, generation]() -> Picture* {
        State& s = S();
        if (s.generation != generation) return nullptr;
        const auto it = s.pictures.find(pathOrUrl);
        return it == s.pictures.end() ? nullptr : &it->second;
    };
    ResourceLoaderManager::Instance().DownloadSpriteDefault(
        url,
        [mine](SpriteRef sprite) {
            if (Picture* p = mine()) {
                p->sprite = std::move(sprite);
                // Not a "done" state: the sprite itself marks success, and NotAsked allows a new
                // fetch should the loader free the texture later.
                p->fetch = Fetch::NotAsked;
            }
        },
        true,
        [mine, url, pathOrUrl] {
            Picture* p = mine();
            if (!p) return;
            // Failed is never asked again by picture(), so the error is logged once and not every
            // frame.
            p->fetch = Fetch::Failed;
            engine::Log::error("House adverts: the picture " + shown(url) + " could not be fetched (no answer, an " +
                               "error or no image, after its retries); " +
                               (isUrl(pathOrUrl) ? std::string("a placeholder shows") : "the packaged " + pathOrUrl + " shows"));
        });
}

// Called each frame an advert draws a picture: a look-up, and the fetch the first time.
engine::Texture* picture(const std::string& pathOrUrl, int, int) {
    State& s = S();
    auto it = s.pictures.find(pathOrUrl);
    if (it == s.pictures.end()) it = s.pictures.emplace(pathOrUrl, Picture{}).first;
    Picture& p = it->second;
    if (p.sprite) {
        if (p.sprite->exists()) return p.sprite->texture->get();
        p.sprite.reset();  // the loader freed it: fetched again (from the copy)
    }
    if (p.fetch == Fetch::NotAsked) {
        // Set before the call because the answer may come inside fetch(); set afterwards, it would
        // overwrite the callback's result and the entry would stay on its way for good.
        p.fetch = Fetch::OnItsWay;
        fetch(pathOrUrl);  // may answer at once, from the loader's tables
        if (p.sprite && p.sprite->exists()) return p.sprite->texture->get();
    }
    return nullptr;  // the packaged picture meanwhile
}

}  // namespace

}  // namespace Quillon::Utils
