// libcurl's multi interface driving one easy transfer, so that the loop can look at its stop
// conditions every 50 ms whatever the server does (the easy interface would sit in a read).
// The web build has the browser's fetch instead (HttpTransferWeb.cpp); only sizeText is shared.
#include "engine/platform/HttpTransfer.h"

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/platform/Requests.h"

namespace engine::http {

std::string sizeText(size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bytes";
}

#ifndef __EMSCRIPTEN__
namespace {

constexpr int kLookEvery_ms = 50;

struct Transfer {
    const Limits* limits;
    const Sink* sink;
    const Progress* progress;
    size_t received = 0;
    bool tooLarge = false;
};

size_t onBytes(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->received + n > t->limits->maxBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->received += n;
    if (*t->sink) (*t->sink)(data, n);
    return n;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (*t->progress) (*t->progress)(static_cast<size_t>(std::max<curl_off_t>(0, now)),
                                     static_cast<size_t>(std::max<curl_off_t>(0, total)));
    return 0;
}

// curl (and the OpenSSL it starts) is set up once as the program loads, on the main thread:
// what its start-up keeps per thread then belongs to a thread that lives as long as the
// program, not to the first worker that makes a transfer and leaves it behind when it ends.
const bool g_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;

CURL* open(const std::string& url, const Limits& limits, Transfer& t, char* errorBuffer) {
    if (!g_curlReady) return nullptr;
    CURL* curl = curl_easy_init();
    if (!curl) return nullptr;
    const long timeout_ms = std::max(1L, std::lround(limits.timeout_sec * 1000.0));
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // required on worker threads
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    // A declared length past the cap is refused before the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    if (*t.progress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    return curl;
}

// Why the transfer must end now, or "" to go on.
std::string stopReason(const std::atomic<bool>* cancel) {
    switch (Requests::abandoned()) {
        case Requests::Abandon::TimedOut:
            return "timed out (no answer within " + std::to_string(static_cast<int>(Requests::kHeadlessWait_sec)) +
                   " s of the frame it was due on)";
        case Requests::Abandon::Quitting: return "cancelled: the game is quitting";
        case Requests::Abandon::None: break;
    }
    if (cancel && cancel->load(std::memory_order_relaxed)) return "cancelled";
    return {};
}

Answer perform(CURL* curl, Transfer& t, const char* errorBuffer, const std::atomic<bool>* cancel) {
    Answer a;
    CURLM* multi = curl_multi_init();
    if (!multi) {
        a.error = "cannot start the transfer";
        return a;
    }
    curl_multi_add_handle(multi, curl);
    CURLcode result = CURLE_OK;
    for (int running = 1; running;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (!running) break;
        if (std::string why = stopReason(cancel); !why.empty()) {
            a.error = std::move(why);
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kLookEvery_ms, nullptr);
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) result = m->data.result;
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &a.status);
    if (!a.error.empty()) return a;
    if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        a.tooLarge = true;
        a.error = "the answer is larger than the " + sizeText(t.limits->maxBytes) + " allowed (refused)";
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", t.limits->timeout_sec);
        a.error = std::string("timed out after ") + seconds + " s (" +
                  (errorBuffer[0] ? errorBuffer : curl_easy_strerror(result)) + ")";
    } else if (result != CURLE_OK) {
        a.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
    }
    return a;
}

}  // namespace

Answer get(const std::string& url, const Limits& limits, const Sink& sink, const Progress& progress,
           const std::atomic<bool>* cancel) {
    Transfer t{&limits, &sink, &progress};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = open(url, limits, t, errorBuffer);
    if (!curl) return {0, "cannot start the transfer", false};
    Answer a = perform(curl, t, errorBuffer, cancel);
    curl_easy_cleanup(curl);
    return a;
}

Answer post(const std::string& url, std::string_view body, const std::vector<std::string>& headers,
            const Limits& limits, const Sink& sink, const std::atomic<bool>* cancel) {
    const Progress none;
    Transfer t{&limits, &sink, &none};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = open(url, limits, t, errorBuffer);
    if (!curl) return {0, "cannot start the transfer", false};
    curl_slist* list = nullptr;
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    Answer a = perform(curl, t, errorBuffer, cancel);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return a;
}

#endif  // !__EMSCRIPTEN__

}  // namespace engine::http
