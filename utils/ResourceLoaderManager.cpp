// The resource tables and the loads on top of DownloadFileUtil. Sections: textures, sprites,
// the request table, the cache files, freeing.
#include "utils/ResourceLoaderManager.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/platform/Url.h"
#include "engine/render/ImageCodec.h"
#include "sdk/save/AtomicFile.h"
#include "utils/DownloadFileUtil.h"

namespace Quillon::Utils {
namespace fs = std::filesystem;

namespace {

constexpr float kTextureTimeout = 5;
// These retries happen inside one DownloadFileUtil download; the maxRetry of downloadTexture
// repeats whole downloads around them. With needRetry and maxRetry 2 that is up to 3 rounds of 4
// attempts, 12 requests.
constexpr int kTextureMaxRetry = 3;

// A URL as the log may show it: without its credentials, query and fragment.
std::string shownUrl(const std::string& url) { return engine::url::redacted(url); }

// Checks all three ways a texture can be absent: no reference, no engine texture behind it, or
// marked destroyed while someone still holds it.
bool usable(const TextureRef& texture) { return texture && texture->get() && !texture->destroyed(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------

void ResourceLoaderManager::DownLoadTexture(const std::string& url, TextureCallback callback, ErrorCallback error,
                                            bool needRetry, int maxRetry, float wait) {
    downloadTexture(url, std::move(callback), std::move(error), needRetry, maxRetry, wait, nullptr);
}

// Tries the cheapest source first: the texture table, then a kept request that only needs
// decoding, then a download. The error callback is for an empty URL or for retries used up;
// onFailure is the internal hook that runs when a load is given up, with or without retries, but
// not for an empty URL.
void ResourceLoaderManager::downloadTexture(const std::string& url, TextureCallback callback, ErrorCallback error,
                                            bool needRetry, int maxRetry, float wait, ErrorCallback onFailure) {
    if (url.empty()) {
        if (error) error();
        return;
    }
    // A destroyed texture still in the table counts as absent; the new one replaces it under the
    // same URL.
    if (const auto it = dicTextureLoader.find(url); it != dicTextureLoader.end() && usable(it->second)) {
        if (callback) callback(it->second);
        return;
    }
    // What to do once the bytes are in: their image, or a failed load.
    auto fetch = [this, url, callback, error, needRetry, maxRetry, wait, onFailure] {
        // The result arrives after this method may have returned, so the lambdas hold copies of
        // the URL and callbacks. The manager itself is held by plain pointer and has to outlive
        // the download.
        DownloadFileUtil::Instance()->OnDownloadFile(
            url,
            [this, url, callback, error, needRetry, maxRetry, wait, onFailure](WebRequestRef request) {
                auto failed = [=, this] {
                    // Without needRetry only onFailure hears of the failure; the error callback is
                    // not called.
                    if (!needRetry) {
                        if (onFailure) onFailure();
                        return;
                    }
                    if (maxRetry <= 0) {
                        if (error) error();
                        if (onFailure) onFailure();
                        return;
                    }
                    // Traced for maxRetry 2: the first failure starts a round with 1 left, the
                    // second one with 0 left, and the third ends in the error callback. Each round
                    // passes wait on, so it is delayed like the first.
                    const int left = maxRetry - 1;
                    downloadTexture(url, callback, error, needRetry, left, wait, onFailure);
                    engine::Log::error("retry: " + std::to_string(left));
                };
                // None means that DownloadFileUtil has used up its own attempts or the download
                // was refused for its size.
                if (!request || !request->error().empty()) {
                    failed();
                    return;
                }
                request->decodeTexture([this, url, callback, failed](TextureRef texture, const std::string& why) {
                    if (!usable(texture)) {
                        // Bytes that are not an image are not kept for reuse: a retry fetches again.
                        engine::Log::warning("Cannot read the image of " + shownUrl(url) + ": " + why);
                        ClearWWW(url);
                        failed();
                        return;
                    }
                    dicTextureLoader[url] = texture;
                    if (callback) callback(texture);
                });
            },
            [](float) {}, kTextureTimeout, true, kTextureMaxRetry, wait);
    };
    // Happens when the texture was dropped but its request is still kept: the bytes are decoded
    // again, with no download and no wait.
    if (WebRequestRef kept = GetWWW(url)) {
        kept->decodeTexture([this, url, callback, fetch](TextureRef texture, const std::string&) {
            if (!usable(texture)) {
                // The bad request has to go before fetch runs, or the download routine would find
                // it in the table and hand the same bytes back.
                ClearWWW(url);
                fetch();
                return;
            }
            dicTextureLoader[url] = texture;
            if (callback) callback(texture);
        });
        return;
    }
    fetch();
}

// ---------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------

ResourceLoaderManager::Square ResourceLoaderManager::CentredSquare(int w, int h) {
    // The side is the shorter edge and the offset centres it on the longer one. 300 × 200 gives x
    // = 150 - 100 = 50, y = 0, side 200; 200 × 300 gives x = 0, y = 50, side 200. Equal edges give
    // offset 0.
    if (w > h) return {w / 2 - h / 2, 0, h};
    return {0, h / 2 - w / 2, w};
}

// Gives the centre square of the image, and joins callers that ask for the same URL into one
// download through dicWait. An empty URL is ignored without calling back.
void ResourceLoaderManager::DownloadSprite(const std::string& url, SpriteCallback callback) {
    if (url.empty()) return;
    if (const auto it = dicSpriteLoader.find(url); it != dicSpriteLoader.end()) {
        if (callback) callback(it->second);
        return;
    }
    // Callers asking while the download is under way are answered with the first caller.
    if (const auto waiting = dicWait.find(url); waiting != dicWait.end()) {
        waiting->second.push_back(std::move(callback));
        return;
    }
    // The caller is listed before the load starts, because a texture already in the table is
    // answered inside this call and the answer reads the list.
    dicWait[url].push_back(std::move(callback));
    downloadTexture(
        url,
        [this, url](TextureRef texture) {
            const Square square = CentredSquare(texture->width(), texture->height());
            auto sprite = std::make_shared<RemoteSprite>();
            sprite->texture = texture;
            sprite->sprite = engine::Sprite::fromTexture(texture->get());
            sprite->sprite.rect = {static_cast<float>(square.x), static_cast<float>(square.y),
                                   static_cast<float>(square.side), static_cast<float>(square.side)};
            // The sprite is in its table before the callbacks run, so one that asks for the same
            // URL again is answered from there.
            dicSpriteLoader[url] = sprite;
            std::vector<SpriteCallback> callbacks;
            // The list is moved out and its entry erased before anyone is called, so a callback
            // may start downloads or call Reset without disturbing the loop. If Reset emptied
            // dicWait meanwhile, the sprite is stored but nobody is called.
            if (const auto it = dicWait.find(url); it != dicWait.end()) callbacks = std::move(it->second);
            dicWait.erase(url);
            for (SpriteCallback& c : callbacks)
                if (c) c(sprite);
        },
        nullptr, false, 0, 0,
        // A failed download must not leave the URL waiting for good: the next ask tries again.
        [this, url] { dicWait.erase(url); });
}

// Gives the whole image instead of the centre square. With cacheLocal an existing copy on the disk
// is preferred, and without one the download writes it. Callers are not joined here: two
// overlapping calls for a URL not yet loaded each fetch it. An empty URL calls neither callback.
void ResourceLoaderManager::DownloadSpriteDefault(const std::string& url, SpriteCallback callback, bool cacheLocal,
                                                  ErrorCallback failed) {
    const std::string name = FileNameOf(url);
    if (url.empty()) return;
    if (cacheLocal && CheckExistCacheFile(name)) {
        spriteFromCache(url, name, std::move(callback), std::move(failed));
        return;
    }
    spriteFromUrl(url, name, cacheLocal, std::move(callback), std::move(failed));
}

void ResourceLoaderManager::spriteFromUrl(const std::string& url, const std::string& name, bool saveCopy,
                                          SpriteCallback callback, ErrorCallback failed) {
    if (const auto it = dicSpriteLoader.find(url); it != dicSpriteLoader.end()) {
        if (it->second->exists()) {
            if (callback) callback(it->second);
            return;
        }
        // The entry's texture was destroyed, so the sprite is forgotten and built again from a new
        // load.
        dicSpriteLoader.erase(it);
    }
    downloadTexture(
        url,
        [this, url, name, saveCopy, callback](TextureRef texture) {
            auto sprite = std::make_shared<RemoteSprite>();
            sprite->texture = texture;
            sprite->sprite = engine::Sprite::fromTexture(texture->get());
            dicSpriteLoader[url] = sprite;
            // Only hands the copy over to be written; the callback below does not wait for the
            // file, and a failed write is logged without failing the load.
            if (saveCopy) SaveToLocalCacheFile(texture, name);
            if (callback) callback(sprite);
        },
        nullptr, false, 0, 0, std::move(failed));
}

// The copy on the disk; one that no longer reads as an image is fetched again from its URL and
// written anew (left as it is, it would hide that image for good).
void ResourceLoaderManager::spriteFromCache(const std::string& url, const std::string& name, SpriteCallback callback,
                                            ErrorCallback failed) {
    const std::string path = GetPathFileCache(name);
    // The file's own URL is the key in the tables, so the image read from the disk and the one
    // from the network are separate entries.
    const std::string localUrl = FileUrlOf(path);
    if (const auto it = dicSpriteLoader.find(localUrl); it != dicSpriteLoader.end()) {
        if (it->second->exists()) {
            if (callback) callback(it->second);
            return;
        }
        dicSpriteLoader.erase(it);
    }
    downloadTexture(
        localUrl,
        [this, localUrl, callback](TextureRef texture) {
            auto sprite = std::make_shared<RemoteSprite>();
            sprite->texture = texture;
            sprite->sprite = engine::Sprite::fromTexture(texture->get());
            dicSpriteLoader[localUrl] = sprite;
            if (callback) callback(sprite);
        },
        nullptr, false, 0, 0,
        [this, url, name, path, localUrl, callback, failed] {
            engine::Log::warning("The cached image " + path + " cannot be read; fetching " + shownUrl(url) + " again");
            // No request for the file may stay behind: once the file is written anew, a kept one
            // would still answer with the old bytes.
            ClearWWW(localUrl);
            // The value true writes a new copy. This path does not come back to the disk, so a
            // second failure ends in the caller's failed callback instead of a loop.
            spriteFromUrl(url, name, true, callback, failed);
        });
}

// ---------------------------------------------------------------------------------------
// The request table
// ---------------------------------------------------------------------------------------

WebRequestRef ResourceLoaderManager::GetWWW(const std::string& url) const {
    if (url.empty()) return nullptr;
    const auto it = dicResourceLoader.find(url);
    // A request with an error counts as absent, so callers start a new one instead of reusing a
    // failure.
    if (it == dicResourceLoader.end() || !it->second || !it->second->error().empty()) return nullptr;
    return it->second;
}

void ResourceLoaderManager::AddWWW(const std::string& key, const WebRequestRef& request) {
    // Failed requests are not kept; a good one replaces whatever the key held.
    if (request && request->error().empty()) dicResourceLoader[key] = request;
}

void ResourceLoaderManager::ClearWWW(const std::string& url) { dicResourceLoader.erase(url); }

// ---------------------------------------------------------------------------------------
// The cache files
// ---------------------------------------------------------------------------------------

std::string ResourceLoaderManager::FileNameOf(const std::string& url) {
    // Cuts after the last slash, backslash or comma: "pics/a,b.png" gives "b.png". A query stays
    // part of the name, and a URL ending in a separator gives an empty name.
    const size_t cut = url.find_last_of("/\\,");
    return cut == std::string::npos ? url : url.substr(cut + 1);
}

std::string ResourceLoaderManager::GetPathFileCache(const std::string& file) const {
    // One name inside the writable folder, whatever the caller passes: no folder separators
    // (so no "..", no absolute path) and no NUL.
    std::string name = file;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    // The copies are written as PNG, so "a.jpg" becomes "a.jpg.png". The ending is looked for
    // anywhere in the name: "a.png?x=1" stays as it is, and an empty name becomes ".png".
    if (name.find(".png") == std::string::npos) name += ".png";
    return (engine::Paths::dataDir() / name).string();
}

std::string ResourceLoaderManager::FileUrlOf(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // The byte is taken as unsigned because it indexes kHex below: as a signed char, a UTF-8 byte
    // above 127 would give a negative index. The byte 0xC3 becomes "%C3" and a space "%20", while
    // slashes stay to separate the folders.
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        }
    }
    return url;
}

bool ResourceLoaderManager::CheckExistCacheFile(const std::string& file) const {
    std::error_code ec;
    // The error_code form reports a file that cannot be examined as false instead of throwing, and
    // the caller then fetches from the URL.
    return fs::is_regular_file(GetPathFileCache(file), ec);
}

// Takes the pixels out of the texture first, then encodes and writes them in an asynchronous job.
// The job holds its own pixels and path, so the texture may be destroyed before it ends.
void ResourceLoaderManager::SaveToLocalCacheFile(const TextureRef& texture, const std::string& file) {
    if (!usable(texture)) return;
    auto pixels = std::make_shared<engine::DecodedImage>();
    // An SVG waiting for its first draw (headless), or an image whose pixels went to the GPU, is
    // rasterised (or read) again for the copy.
    if (!texture->get()->ensurePixels() || !engine::pixelsOf(*texture->get(), *pixels)) {
        engine::Log::error("Cannot keep a copy of " + shownUrl(texture->get()->path()) + ": its pixels are gone");
        return;
    }
    const fs::path path = GetPathFileCache(file);  // makes the writable folder (owner only)
    // Shared by the two lambdas: the first puts the reason in, the second logs it. Empty means the
    // copy was written.
    auto failure = std::make_shared<std::string>();
    engine::Requests::runAsync(
        [pixels, path, failure] {
            std::vector<std::uint8_t> png;
            std::string why;
            // A failed encoding skips the write, so an existing file is not replaced by half a
            // result.
            if (!engine::encodePng(*pixels, png, why) || !sdk::writeFileAtomically(path, png.data(), png.size(), why))
                *failure = why;
        },
        [failure, path] {
            if (!failure->empty()) engine::Log::error("Cannot keep a copy of the image in " + path.string() + ": " + *failure);
        });
}

// ---------------------------------------------------------------------------------------
// Freeing
// ---------------------------------------------------------------------------------------

void ResourceLoaderManager::DisposeWWW(const std::string& url, const WebRequestRef& request) {
    // Without a request nothing is freed, not even a texture or sprite stored under the URL.
    if (!request) return;
    try {
        // The mark is set through the table's entry, so it has to come before the erasing. Holders
        // of the texture or its sprites then see it as gone.
        if (const auto it = dicTextureLoader.find(url); it != dicTextureLoader.end() && it->second)
            it->second->destroy();
        request->destroyTexture();
        request->dispose();
        dicSpriteLoader.erase(url);
        dicTextureLoader.erase(url);
        dicResourceLoader.erase(url);
    } catch (const std::exception& e) {
        engine::Log::error("Unload Resource Exception:" + shownUrl(url) + e.what());
    }
}

void ResourceLoaderManager::RemoveTexture(const std::string& key) {
    try {
        const auto it = dicTextureLoader.find(key);
        // With no texture under the key, a kept request stays too.
        if (it == dicTextureLoader.end()) return;
        if (it->second) it->second->destroy();
        dicTextureLoader.erase(it);
        // The request goes as well, so the next load fetches again instead of decoding the kept
        // bytes. A sprite entry stays in its table; spriteFromUrl drops it when it finds the
        // texture destroyed.
        dicResourceLoader.erase(key);
    } catch (const std::exception&) {
        engine::Log::error("Unload Resource Not Find");
    }
}

// Marks and disposes everything first, then empties the tables. dicWait is left alone, so callers
// of a sprite download under way are still answered.
void ResourceLoaderManager::FreeMemory() {
    try {
        for (auto& [url, request] : dicResourceLoader) {
            if (!request) continue;
            request->destroyTexture();
            request->dispose();
        }
        for (auto& [url, texture] : dicTextureLoader)
            if (texture) texture->destroy();
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Unload Resource Exception:") + e.what());
    }
    // Outside the try block, so the tables are emptied even when freeing one entry threw.
    dicSpriteLoader.clear();
    dicTextureLoader.clear();
    dicResourceLoader.clear();
}

void ResourceLoaderManager::FreeAudioAndAssetBundle() {
    try {
        // Erasing from the table inside the loop would invalidate its iterator, so the URLs are
        // collected first and erased afterwards.
        std::vector<std::string> dropped;
        for (auto& [url, request] : dicResourceLoader) {
            if (!request || !request->error().empty()) continue;
            // Audio is recognised by ".mp3" anywhere in the URL, in lower case only. Textures and
            // sprites are not touched.
            if (request->hasAssetBundle() || url.find(".mp3") != std::string::npos) {
                request->dispose();
                dropped.push_back(url);
            }
        }
        for (const std::string& url : dropped) dicResourceLoader.erase(url);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Unload Resource Exception:") + e.what());
    }
}

// Only forgets, unlike FreeMemory: nothing is disposed or marked destroyed, so textures still held
// elsewhere stay valid. Callbacks waiting in dicWait are dropped without being called.
void ResourceLoaderManager::Reset() {
    dicResourceLoader.clear();
    dicTextureLoader.clear();
    dicSpriteLoader.clear();
    dicWait.clear();
}

}  // namespace Quillon::Utils
