/*
 * Fetches and posts documents, reporting failures as text in the Response instead of throwing.
 * fetch sends http(s) URLs through libcurl and reads others as local files; post accepts http(s)
 * only. Both transfers share openTransfer for the common options and perform for the blocking run,
 * and the caller cleans up the handle. The body string and error buffer belong to the caller and
 * must outlive the transfer, since curl writes into them.
 */
#include "sdk/net/Http.h"

#include <curl/curl.h>

#include "engine/platform/Url.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace sdk::net {
namespace {

bool isHttp(std::string_view url) { return engine::url::kindOf(url) == engine::url::Kind::Http; }

// Called once per received piece, so it appends. Returning less than the size given would make
// curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

CURL* openTransfer(const std::string& url, std::string& body, char* errorBuffer, double timeout_sec) {
    // Transfers may start on several threads, and the global set-up has to be complete before the
    // first handle is made.
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) return nullptr;
    // Curl takes 0 as no limit, so short times are raised: 0.0004 s would become 0 and is sent as
    // 1 ms.
    const long timeout_ms = std::max(1L, static_cast<long>(timeout_sec * 1000.0));
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // required off the main thread
    // Only http(s), also after redirects: a server must not send us to file:// or elsewhere.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    return curl;
}

Response perform(CURL* curl, const std::string& url, Response& r, const char* errorBuffer) {
    const CURLcode rc = curl_easy_perform(curl);
    // Stays 0 when no response arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    // An HTTP error such as 404 is still CURLE_OK here; only a failed transfer sets the error. The
    // buffer holds the more exact message, but curl may leave it empty.
    if (rc != CURLE_OK)
        r.error = "Cannot reach " + redactedUrl(url) + ": " + (errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    return r;
}

Response readLocal(const std::string& url) {
    Response r;
    std::string path;
    if (engine::url::kindOf(url) == engine::url::Kind::Unsupported) {
        r.error = "Unsupported URL scheme: " + redactedUrl(url);
        return r;
    }
    if (!engine::url::localPath(url, path, r.error)) return r;
    std::error_code ec;
    // Opening a directory as a stream can succeed on Linux and fail only on reading, so it is
    // caught beforehand.
    if (std::filesystem::is_directory(path, ec)) {
        r.error = "Cannot read " + path + ": Is a directory";
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = "Cannot read " + path + ": " + std::strerror(errno);
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Looks at the file's stream, not at text: an empty file sets the fail flag on text alone and
    // is a valid, empty body.
    if (in.bad()) {
        r.error = "Cannot read " + path + ": " + std::strerror(errno);
        return r;
    }
    r.body = std::move(text).str();
    // A local file that was read counts as an HTTP success, so callers can test both kinds alike.
    r.status = 200;
    return r;
}

}  // namespace

Response fetch(const std::string& url, double timeout_sec) {
    if (!isHttp(url)) return readLocal(url);
    Response r;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = openTransfer(url, r.body, errorBuffer, timeout_sec);
    if (!curl) {
        r.error = "Cannot start a download for " + redactedUrl(url);
        return r;
    }
    perform(curl, url, r, errorBuffer);
    curl_easy_cleanup(curl);
    // A transfer error is more exact and is not overwritten. The body the server sent with its
    // error status stays in the response.
    if (r.error.empty() && r.status >= 400)
        r.error = "Cannot download " + redactedUrl(url) + ": HTTP " + std::to_string(r.status);
    return r;
}

// Curl calls this during the transfer; any result but 0 aborts it, and perform then reports an
// error.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

Response post(const std::string& url, std::string_view body, const std::vector<std::string>& headers,
              double timeout_sec, const std::atomic<bool>* cancel) {
    Response r;
    if (!isHttp(url)) {
        r.error = "Unsupported URL scheme (only http and https): " + redactedUrl(url);
        return r;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = openTransfer(url, r.body, errorBuffer, timeout_sec);
    if (!curl) {
        r.error = "Cannot start a transfer to " + redactedUrl(url);
        return r;
    }
    curl_slist* list = nullptr;
    // Curl copies each header text, but the list itself must live until the transfer is over.
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Curl keeps only the pointer, so body must stay valid until perform returns. The explicit
    // size lets it contain zero bytes and lack a terminator.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (cancel) {
        // Progress calls are off by default, and without them the flag would not be looked at.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        // The cast only fits curl's untyped pointer; onProgress reads the flag and does not change
        // it.
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    }
    perform(curl, url, r, errorBuffer);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    // Unlike fetch, a status of 400 or more sets no error here; the caller sees it in status.
    return r;
}

}  // namespace sdk::net

namespace sdk::net {

std::string redactedUrl(std::string_view url) { return engine::url::redacted(url); }

}  // namespace sdk::net
