// Streamed atlas textures; see UIAtlasLoadStreamingAssetsTexture.h.
#include "uikit/UIAtlasLoadStreamingAssetsTexture.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/platform/Url.h"
#include "engine/render/Texture.h"

namespace {

// What a load is waiting for, shared with the request's and the decoder's completions.
struct Arrival {
    // Set last in each completion, after error or texture, because the waiting routine reads those
    // two as soon as it sees this flag.
    bool done = false;
    std::unique_ptr<engine::Texture> texture;
    std::string error;
};

// Clears the atlas's loading mark if the routine ends without getting that far (its owner
// went away mid-load): a later sprite can then try again.
struct LoadingMark {
    ui::Atlas* atlas;
    bool settled = false;
    ~LoadingMark() {
        if (!settled && atlas) atlas->b_loadingTextureDynamic = false;
    }
};

}  // namespace

// Registers this object as the loader that atlases ask; when several exist, the one that woke last
// takes over.
void UIAtlasLoadStreamingAssetsTexture::awake() {
    _Instance = this;
    ui::AtlasLoader::current = this;
}

void UIAtlasLoadStreamingAssetsTexture::onDestroy() {
    // An instance replaced by a later one leaves the newer registration alone.
    if (_Instance != this) return;
    _Instance = nullptr;
    if (ui::AtlasLoader::current == this) ui::AtlasLoader::current = nullptr;
}

void UIAtlasLoadStreamingAssetsTexture::onApplicationQuit() {
    std::vector<std::function<void()>> release;
    // Emptying the member first means a second quit call finds nothing to run, and a callback that
    // touches the list cannot disturb this loop.
    release.swap(OnQuit);
    for (auto& f : release)
        if (f) f();
}

std::string UIAtlasLoadStreamingAssetsTexture::streamingUrl(const std::string& path) {
    std::string url = (engine::Paths::assetsDir() / path).string();
    if (url.find("://") == std::string::npos) url = "file://" + url;
    return url;
}

void UIAtlasLoadStreamingAssetsTexture::LoadAtlasTextureFromStream(const std::string& _path_tex,
                                                                   const std::string& _path_mat, ui::Atlas* _atlas) {
    startRoutine(_LoadAtlasTextureFromStream(_path_tex, engine::Materials::load(_path_mat), _atlas));
}

// Awaitable form of the same load. The strings are taken by value so that they live in the
// coroutine's frame across the wait.
engine::Routine UIAtlasLoadStreamingAssetsTexture::LoadAtlasTextureFromStreamRoutine(std::string _path_tex,
                                                                                     std::string _path_mat,
                                                                                     ui::Atlas* _atlas) {
    std::shared_ptr<engine::Material> material = engine::Materials::load(_path_mat);
    co_await _LoadAtlasTextureFromStream(std::move(_path_tex), std::move(material), _atlas);
}

engine::Routine UIAtlasLoadStreamingAssetsTexture::_LoadAtlasTextureFromStream(
    std::string _path, std::shared_ptr<engine::Material> _dyMat, ui::Atlas* _atlas) {
    // Must exist before the first suspension, so that a routine destroyed while waiting still
    // clears the atlas's loading flag.
    LoadingMark mark{_atlas};
    const std::string url = streamingUrl(_path);
    // Shared ownership lets a completion that comes after the routine is gone still write to live
    // memory.
    auto arrival = std::make_shared<Arrival>();
    const int w = _atlas ? static_cast<int>(_atlas->width()) : 0, h = _atlas ? static_cast<int>(_atlas->height()) : 0;
    std::shared_ptr<engine::Request> request = engine::Requests::get(url, [arrival, url, w, h](engine::Request& r) {
        if (!r.error().empty()) {
            arrival->error = r.error();
            // A failed request skips the decode, so it has to end the wait itself.
            arrival->done = true;
            return;
        }
        // The decode (an SVG is rasterised at the atlas's size) runs on a worker thread.
        engine::Textures::decodeAsync(url, r.bytes(), w, h,
                                      [arrival](std::unique_ptr<engine::Texture> t, const std::string& error) {
                                          arrival->texture = std::move(t);
                                          arrival->error = error;
                                          arrival->done = true;
                                      });
    }, engine::Limits::picture());
    auto arrived = engine::waitUntil([arrival] { return arrival->done; });
    co_await arrived;

    // From here the routine clears the flag itself, and the mark's destructor no longer touches
    // the atlas.
    mark.settled = true;
    if (!_atlas) co_return;
    _atlas->b_loadingTextureDynamic = false;
    // A missing material is reported only now, after the image has arrived; a request or decode
    // error takes precedence over it in the message.
    if (!arrival->error.empty() || !arrival->texture || !_dyMat) {
        const std::string why = !arrival->error.empty() ? arrival->error
                                : !_dyMat ? "no material asset \"" + _atlas->s_loadMaterialDynamicPath + "\""
                                          : "no texture";
        engine::Log::error("Load Atlas Error: " + why + "\n" + engine::url::redacted(url));
        co_return;
    }
    _atlas->b_loadedTextureDynamic = true;
    // The pointer is taken before the next line moves the texture out of arrival, which leaves it
    // null there.
    _dyMat->mainTexture = arrival->texture.get();
    _atlas->adoptDynamicTexture(std::move(arrival->texture));
    _atlas->dynamicMaterial = _dyMat;
    _atlas->markAsChanged();
    OnQuit.push_back([_atlas] { _atlas->OnReleaseDynamicMaterial(); });
    // Raised after the flag, texture and material are set, so listeners see the finished state.
    ui::Atlas::OnDynamicallyLoaded.raise(_atlas);
    request.reset();
}

engine::Routine UIAtlasLoadStreamingAssetsTexture::PreloadImportantUIAtlas() {
    for (ui::Atlas* atlas : l_preloadAtlas) {
        if (!atlas) continue;
        engine::Routine load = atlas->CheckDynamicLoadingRoutine();
        // Awaiting inside the loop holds back the next atlas until this one ends; an atlas without
        // a valid routine is passed over.
        if (load.valid()) co_await std::move(load);
    }
}
