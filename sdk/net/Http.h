// Blocking transfers for the stand-ins' worker threads: a document by URL (http, https,
// file:// or a plain path) and an HTTP POST, each with a time-out on the whole transfer and a
// cap on what comes back, so a slow, silent or endless server ends as an error instead of
// holding the thread or filling the memory; both end at once when the game quits (see
// engine/platform/HttpTransfer.h). Any thread but the main thread (the main thread uses
// engine::Requests).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::net {

struct Response {
    long status = 0;    // HTTP status; 200 for a file that was read
    std::string body;
    std::string error;  // "" on success; else what went wrong, naming the file or URL
    bool ok() const { return error.empty(); }
};

// The document at url, of at most maxBytes (a larger one is an error, as is a file that is not
// a regular file). An HTTP status of 400 or more is an error.
Response fetch(const std::string& url, double timeout_sec, size_t maxBytes);

// The most a POST's answer may bring back (the collector answers with a status and a line).
inline constexpr size_t kAnswerMax_bytes = 64 * 1024;

// POSTs body to an http(s) URL. Any status is returned; error is set only when no answer
// arrived (refused, timed out, cancelled, unsupported URL). Setting *cancel aborts the
// transfer within a fraction of a second.
Response post(const std::string& url, std::string_view body, const std::vector<std::string>& headers,
              double timeout_sec, const std::atomic<bool>* cancel = nullptr);

// The URL without what may be secret (user name and password, query, fragment), for logs.
std::string redactedUrl(std::string_view url);

}  // namespace sdk::net
