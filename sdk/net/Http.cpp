// The stand-ins' transfers on top of the engine's bounded HTTP transfer and its JSON file reader.
#include "sdk/net/Http.h"

#include "engine/platform/HttpTransfer.h"
#include "engine/platform/Url.h"
#include "engine/store/Json.h"

namespace sdk::net {
namespace {

// Fetches documents and posts data, reporting every failure through the error text of the returned
// Response rather than by throwing one of its own. A fetch splits on the URL's kind: HTTP goes to
// the engine's transfer, the rest to the local reader. A post accepts HTTP only.
bool isHttp(std::string_view url) { return engine::url::kindOf(url) == engine::url::Kind::Http; }

Response readLocal(const std::string& url, size_t maxBytes) {
    Response r;
    std::string path;
    if (engine::url::kindOf(url) == engine::url::Kind::Unsupported) {
        r.error = "Unsupported URL scheme: " + redactedUrl(url);
        return r;
    }
    if (!engine::url::localPath(url, path, r.error)) return r;
    std::string why;
    if (!engine::json::readText(path, maxBytes, r.body, why)) {
        // The comparison relies on the reader's exact wording; if that changes, its reason passes
        // through untranslated.
        r.error = "Cannot read " + path + ": " + (why == "it is a folder" ? std::string("Is a directory") : why);
        return r;
    }
    // Local reads borrow the HTTP success code, so callers can check status alike for both
    // sources.
    r.status = 200;
    return r;
}

}  // namespace

Response fetch(const std::string& url, double timeout_sec, size_t maxBytes) {
    if (!isHttp(url)) return readLocal(url, maxBytes);
    Response r;
    const engine::http::Answer a =
        engine::http::get(url, {maxBytes, timeout_sec}, [&r](const char* p, size_t n) { r.body.append(p, n); });
    r.status = a.status;
    if (!a.ok()) {
        r.error = "Cannot reach " + redactedUrl(url) + ": " + a.error;
        // Drops the part received before the transfer broke off, whereas an HTTP error such as 404
        // keeps its body.
        r.body.clear();
    } else if (r.status >= 400) {
        r.error = "Cannot download " + redactedUrl(url) + ": HTTP " + std::to_string(r.status);
    }
    return r;
}

Response post(const std::string& url, std::string_view body, const std::vector<std::string>& headers,
              double timeout_sec, const std::atomic<bool>* cancel) {
    Response r;
    if (!isHttp(url)) {
        r.error = "Unsupported URL scheme (only http and https): " + redactedUrl(url);
        return r;
    }
    const engine::http::Answer a = engine::http::post(url, body, headers, {kAnswerMax_bytes, timeout_sec},
                                                      [&r](const char* p, size_t n) { r.body.append(p, n); }, cancel);
    r.status = a.status;
    // A 500 answer leaves error empty, so ok() is true and callers must check status themselves.
    if (!a.ok()) r.error = "Cannot reach " + redactedUrl(url) + ": " + a.error;
    return r;
}

std::string redactedUrl(std::string_view url) { return engine::url::redacted(url); }

}  // namespace sdk::net
