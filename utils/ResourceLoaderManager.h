// Images and files fetched by URL, kept in memory tables keyed by the URL: the finished
// requests (for reuse), the textures received, the sprites made of them, and the sprite
// downloads under way. Sprites are a square cut from the centre of an image (DownloadSprite)
// or the whole image (DownloadSpriteDefault), which can also keep a PNG copy in the writable
// folder so that the next run loads the image from the disk ("file://" + the copy's path).
//
//   ResourceLoaderManager::Instance().DownloadSpriteDefault(url, [](SpriteRef sprite) {
//       renderer->sprite = sprite->sprite;  // keep `sprite` for as long as it is drawn
//   }, true);
//
// Downloads go through DownloadFileUtil (stall time-out 5, three retries). DownLoadTexture may
// add its own retries (needRetry), each logged "retry: " + the count left on the error log.
// A cache file that no longer reads as an image is fetched again from its URL and replaced.
// A file name taken from a URL is always a name inside the writable folder: it is cut at the
// last "/", "\" or ",", and the copy is read back through a URL that names exactly that file.
//
// A plain object made on first use and kept for the process; main thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "utils/RemoteTexture.h"
#include "utils/Singleton.h"
#include "utils/WebRequest.h"

namespace Quillon::Utils {

class ResourceLoaderManager : public Singleton<ResourceLoaderManager> {
public:
    using TextureCallback = std::function<void(TextureRef texture)>;
    using SpriteCallback = std::function<void(SpriteRef sprite)>;
    using ErrorCallback = std::function<void()>;

    std::map<std::string, WebRequestRef> dicResourceLoader;
    std::map<std::string, TextureRef> dicTextureLoader;
    std::map<std::string, SpriteRef> dicSpriteLoader;
    std::map<std::string, std::vector<SpriteCallback>> dicWait;

    void DownLoadTexture(const std::string& url, TextureCallback callback, ErrorCallback error,
                         bool needRetry = false, int maxRetry = 0, float wait = 0);
    // A square sprite cut from the centre of the image, pivot at its centre.
    void DownloadSprite(const std::string& url, SpriteCallback callback);
    // A sprite of the whole image, pivot at its centre; with cacheLocal a PNG copy is kept in the
    // writable folder and used from then on. failed (optional, not in the loader's first form)
    // is called once when no image came of it, after the download's retries.
    void DownloadSpriteDefault(const std::string& url, SpriteCallback callback, bool cacheLocal = false,
                               ErrorCallback failed = nullptr);

    WebRequestRef GetWWW(const std::string& url) const;
    void AddWWW(const std::string& key, const WebRequestRef& request);
    void ClearWWW(const std::string& url);
    std::map<std::string, WebRequestRef>& GetLoader() { return dicResourceLoader; }

    // Writes the texture as PNG to GetPathFileCache(file) (on a worker; the owner alone may read it).
    void SaveToLocalCacheFile(const TextureRef& texture, const std::string& file);
    bool CheckExistCacheFile(const std::string& file) const;
    // The writable folder + "/" + file, with ".png" appended unless file contains ".png".
    std::string GetPathFileCache(const std::string& file) const;

    void DisposeWWW(const std::string& url, const WebRequestRef& request);
    void RemoveTexture(const std::string& key);
    void FreeMemory();
    void FreeAudioAndAssetBundle();

    // The part of a URL after its last "/", "\" or ",".
    static std::string FileNameOf(const std::string& url);
    // "file://" + the path, with every character that a URL would read otherwise escaped.
    static std::string FileUrlOf(const std::string& path);
    // The square of DownloadSprite for an image of w × h pixels: {x, y, side}.
    struct Square {
        int x, y, side;
    };
    static Square CentredSquare(int width, int height);

    // Forgets every table (tests).
    void Reset();

private:
    friend class Singleton<ResourceLoaderManager>;
    ResourceLoaderManager() = default;

    // DownLoadTexture with a hook for a failed load (the cache's mend).
    void downloadTexture(const std::string& url, TextureCallback callback, ErrorCallback error, bool needRetry,
                         int maxRetry, float wait, ErrorCallback onFailure);
    void spriteFromCache(const std::string& url, const std::string& name, SpriteCallback callback,
                         ErrorCallback failed);
    void spriteFromUrl(const std::string& url, const std::string& name, bool saveCopy, SpriteCallback callback,
                       ErrorCallback failed);
};

}  // namespace Quillon::Utils
