#include "utils/WebRequest.h"

#include "engine/platform/Url.h"
#include "engine/render/ImageCodec.h"

namespace Quillon::Utils {

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    std::shared_ptr<WebRequest> request(new WebRequest(url));
    request->_request = engine::Requests::get(std::move(url), nullptr, engine::Limits::picture());
    return request;
}

const std::string& WebRequest::error() const {
    static const std::string none;
    return _request ? _request->error() : none;
}

bool WebRequest::refused() const { return _request && _request->refused(); }

const std::vector<std::uint8_t>& WebRequest::bytes() const {
    static const std::vector<std::uint8_t> none;
    return _request ? _request->bytes() : none;
}

void WebRequest::decodeTexture(TextureCallback done) {
    if (_decoded || _disposed) {
        if (done) done(_texture, _disposed ? "the request was disposed" : _textureError);
        return;
    }
    if (done) _waiting.push_back(std::move(done));
    if (_decoding) return;
    _decoding = true;
    const std::vector<std::uint8_t>& data = bytes();
    auto self = shared_from_this();
    if (!engine::looksLikePng(data.data(), data.size())) {
        // Any other format (an SVG rasterised at its own size, a JPEG) on a worker as well: a
        // large SVG takes a whole frame or more to rasterise.
        // Named without the URL's query, which may carry tokens; the reason alone is kept (the
        // loader's line names the URL).
        const std::string key = engine::url::redacted(_url);
        engine::Textures::decodeAsync(
            key, data, 0, 0, [self, key](std::unique_ptr<engine::Texture> texture, const std::string& error) {
                if (self->_disposed) return;
                if (texture) {
                    self->finishDecode(std::make_shared<RemoteTexture>(std::move(texture)), {});
                    return;
                }
                const std::string named = "Cannot decode image " + key + ": ";
                self->finishDecode(nullptr, error.starts_with(named) ? error.substr(named.size()) : error);
            });
        return;
    }
    // A PNG on a worker, from a copy of its bytes (the request may be disposed meanwhile).
    struct Work {
        std::vector<std::uint8_t> bytes;
        engine::TexturePixels pixels;
        std::string error;
        bool ok = false;
    };
    auto work = std::make_shared<Work>();
    work->bytes = data;
    engine::Requests::runAsync(
        [work] {
            work->ok = engine::decodePng(work->bytes.data(), work->bytes.size(), work->pixels, work->error);
            work->bytes = {};
        },
        [work, self] {
            if (self->_disposed) return;
            if (work->ok)
                self->finishDecode(std::make_shared<RemoteTexture>(
                                       engine::textureFromPixels(engine::url::redacted(self->_url), std::move(work->pixels))),
                                   {});
            else
                self->finishDecode(nullptr, work->error);
        });
}

void WebRequest::finishDecode(TextureRef texture, std::string error) {
    _decoded = true;
    _decoding = false;
    _texture = std::move(texture);
    _textureError = _texture && _texture->get() ? std::string() : (error.empty() ? "no image" : std::move(error));
    if (!_textureError.empty()) _texture = nullptr;
    std::vector<TextureCallback> waiting;
    std::swap(waiting, _waiting);
    for (TextureCallback& callback : waiting) callback(_texture, _textureError);
}

void WebRequest::destroyTexture() {
    if (_texture) _texture->destroy();
    _texture = nullptr;
    if (!_decoding) _decoded = false;  // asked again, the bytes are decoded again
}

void WebRequest::dispose() {
    _disposed = true;
    if (_request) _request->dispose();
    destroyTexture();
    _waiting.clear();
}

}  // namespace Quillon::Utils
