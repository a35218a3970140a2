// One download by URL as the resource loader sees it: whether it is done, its progress 0..1,
// an error text, the bytes, and the image they hold. A thin layer over engine::Requests (the
// transfer runs on a worker; completion is seen on the main thread).
//
// The image is decoded once, when first asked for, on a worker (the frame goes on): a PNG, or
// any other format the engine reads (an SVG at its own size). What arrives is a picture: a few
// MB at most (engine::Limits::picture), and no more pixels than engine::kMaxPicturePixels, which
// is checked from the image's header before any pixel is decoded. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Requests.h"
#include "utils/RemoteTexture.h"

namespace Quillon::Utils {

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    using TextureCallback = std::function<void(TextureRef texture, const std::string& error)>;

    static std::shared_ptr<WebRequest> Get(std::string url);

    const std::string& url() const { return _url; }
    bool isDone() const { return _request && _request->isDone(); }
    float progress() const { return _request ? _request->progress() : 0.0f; }
    // "" until done, and on success.
    const std::string& error() const;
    // Failed for its size (a picture may have a few MB): asking again would get the same.
    bool refused() const;
    const std::vector<std::uint8_t>& bytes() const;

    // The image of the bytes: at once when decoded already, else after decoding (on a later
    // frame). None, with the reason, when the bytes are not an image.
    void decodeTexture(TextureCallback done);
    // The texture decoded so far (none before decodeTexture has finished, or after destroyTexture).
    const TextureRef& texture() const { return _texture; }
    void destroyTexture();
    // Requests of this game never hold asset bundles; audio is told by the URL (".mp3").
    bool hasAssetBundle() const { return false; }

    // Cancels a transfer still running and lets go of the bytes and the image.
    void dispose();
    bool isDisposed() const { return _disposed; }

private:
    explicit WebRequest(std::string url) : _url(std::move(url)) {}
    void finishDecode(TextureRef texture, std::string error);

    std::string _url;
    std::shared_ptr<engine::Request> _request;
    TextureRef _texture;
    std::string _textureError;
    bool _decoded = false;
    bool _decoding = false;
    bool _disposed = false;
    std::vector<TextureCallback> _waiting;
};

using WebRequestRef = std::shared_ptr<WebRequest>;

}  // namespace Quillon::Utils
