// The web build's HTTP transfers (engine/platform/HttpTransfer.h) through the browser's fetch
// (emscripten_fetch), for the worker threads that the desktop gives to libcurl. The desktop build
// compiles this file to nothing.
//
// What differs from the desktop, as the browser decides it: redirects are followed by the browser
// (over http(s) only); a synchronous fetch is the browser's to give only off the page's main
// thread (a transfer asked for there fails at once rather than freezing the page); and a fetch
// cannot be stopped half way, so a cancel or a quit is seen before the transfer and when its
// answer comes, and the size cap is applied to the answer once it is in.
#ifdef __EMSCRIPTEN__

#include "engine/platform/HttpTransfer.h"

#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/platform/Requests.h"

namespace engine::http {
namespace {

// Why the transfer must end now, or "" to go on (as the desktop's transfer says it).
std::string stopReason(const std::atomic<bool>* cancel) {
    if (Requests::abandoned() == Requests::Abandon::Quitting) return "cancelled: the game is quitting";
    if (Requests::abandoned() == Requests::Abandon::TimedOut) return "timed out (the headless run gave up on it)";
    if (cancel && cancel->load(std::memory_order_relaxed)) return "cancelled";
    return {};
}

Answer perform(const char* method, const std::string& url, std::string_view body,
               const std::vector<std::string>& headers, const Limits& limits, const Sink& sink,
               const Progress* progress, const std::atomic<bool>* cancel) {
    Answer a;
    if (emscripten_is_main_browser_thread()) {
        a.error = "a blocking transfer cannot run on the page's main thread";
        return a;
    }
    if (std::string why = stopReason(cancel); !why.empty()) {
        a.error = std::move(why);
        return a;
    }
    // The "Name: value" lines as the name, value, name, value ... list fetch takes, ended by null.
    std::vector<std::string> parts;
    for (const std::string& line : headers) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const size_t value = line.find_first_not_of(' ', colon + 1);
        parts.push_back(line.substr(0, colon));
        parts.push_back(value == std::string::npos ? std::string() : line.substr(value));
    }
    std::vector<const char*> list;
    for (const std::string& p : parts) list.push_back(p.c_str());
    list.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, method, sizeof attr.requestMethod - 1);
    // Into memory, waiting here, always from the network (the page's own cache is not ours).
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, limits.timeout_sec * 1000.0));
    attr.requestHeaders = list.data();
    if (!body.empty()) {
        attr.requestData = body.data();
        attr.requestDataSize = body.size();
    }
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (!fetch) {
        a.error = "cannot start the transfer";
        return a;
    }
    a.status = fetch->status;
    const size_t size = static_cast<size_t>(fetch->numBytes);
    if (std::string why = stopReason(cancel); !why.empty()) {
        a.error = std::move(why);
    } else if (a.status == 0) {
        // No answer: refused, timed out, or blocked by the browser's rules (another origin).
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", limits.timeout_sec);
        a.error = fetch->statusText[0] ? std::string(fetch->statusText)
                                       : "no answer (refused, or none within " + std::string(seconds) + " s)";
    } else if (size > limits.maxBytes) {
        a.tooLarge = true;
        a.error = "the answer is larger than the " + sizeText(limits.maxBytes) + " allowed (refused)";
    } else {
        if (size > 0) sink(fetch->data, size);
        if (progress && *progress) (*progress)(size, size);
    }
    emscripten_fetch_close(fetch);
    return a;
}

}  // namespace

Answer get(const std::string& url, const Limits& limits, const Sink& sink, const Progress& progress,
           const std::atomic<bool>* cancel) {
    return perform("GET", url, {}, {}, limits, sink, &progress, cancel);
}

Answer post(const std::string& url, std::string_view body, const std::vector<std::string>& headers,
            const Limits& limits, const Sink& sink, const std::atomic<bool>* cancel) {
    return perform("POST", url, body, headers, limits, sink, nullptr, cancel);
}

}  // namespace engine::http

#endif  // __EMSCRIPTEN__
