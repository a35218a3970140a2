// One HTTP(S) transfer through libcurl on the calling worker thread (never the main thread),
// bounded in every way a server can stretch it:
//   - a time-out on the whole transfer, connecting included (a server that accepts and never
//     answers, or drips its bytes, ends as "timed out");
//   - a cap on the answer's body: a declared length past it is refused before a byte of it is
//     read, and a body that goes on past it (an endless one) is cut there;
//   - only http and https, also after redirects (a server must not send us to file://);
//   - an end within a twentieth of a second when the caller cancels, when the headless run
//     gives up waiting for the request worker it runs on (Requests::abandoned), or when the game
//     quits, so that nothing ever waits on a transfer.
//
//     engine::http::Answer a = engine::http::get(url, {256 * 1024, 10}, [&](const char* p, size_t n) { ... });
//     if (!a.ok()) log("Cannot download " + url::redacted(url) + ": " + a.error);
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::http {

struct Limits {
    size_t maxBytes;     // of the answer's body
    double timeout_sec;  // of the whole transfer, in real seconds
};

struct Answer {
    long status = 0;     // the HTTP status, when an answer came
    std::string error;   // "" when an answer came (of any status); otherwise why none did
    bool tooLarge = false;  // refused for its size: asking again would get the same
    bool ok() const { return error.empty(); }
};

// Called with each piece of the body as it arrives.
using Sink = std::function<void(const char* data, size_t size)>;
// Called with the bytes received so far and the length the server declared (0: unknown).
using Progress = std::function<void(size_t received, size_t declared)>;

// GETs url. The error names no URL (the caller does, redacted).
Answer get(const std::string& url, const Limits& limits, const Sink& sink, const Progress& progress = nullptr,
           const std::atomic<bool>* cancel = nullptr);

// POSTs body with the headers to url.
Answer post(const std::string& url, std::string_view body, const std::vector<std::string>& headers,
            const Limits& limits, const Sink& sink, const std::atomic<bool>* cancel = nullptr);

// "256 KB", "8 MB": a size as the messages give it.
std::string sizeText(size_t bytes);

}  // namespace engine::http
