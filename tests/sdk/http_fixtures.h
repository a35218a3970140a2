// A small HTTP server on 127.0.0.1 for the tests of the stand-ins that talk to servers (the
// remote configuration, the analytics collector): documents answered by path, POSTs
// recorded with their headers, and answers that can be made to fail or to never come.
// One connection at a time, each closed after its answer.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdk/loopback_socket.h"

namespace bktest {

class HttpServer {
public:
    struct Post {
        std::string path;
        std::string headers;  // the request's header block, as sent
        std::string body;
    };

    HttpServer() {
        _listen = listenOnLoopback(16, _port);
        if (_listen < 0) return;
        _thread = std::thread([this] { serve(); });
    }
    ~HttpServer() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        if (_listen >= 0) ::close(_listen);
    }

    bool ok() const { return _port != 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    // GET path answers body (200); any other path 404.
    void setDocument(const std::string& path, std::string body) {
        std::lock_guard lock(_mutex);
        _documents[path] = std::move(body);
    }
    // The status of the next `count` answers (then 200 again); count < 0: every answer.
    void failWith(int status, int count = -1) {
        std::lock_guard lock(_mutex);
        _failStatus = status;
        _failCount = count;
    }
    // A POST whose body holds marker is answered status with answer as its body (as a store
    // answers a batch it cannot read); others as usual.
    void refuseBodiesWith(std::string marker, int status, std::string answer) {
        std::lock_guard lock(_mutex);
        _refuseMarker = std::move(marker);
        _refuseStatus = status;
        _refuseAnswer = std::move(answer);
    }
    // Holds every request without answering until stop or answerAgain.
    void goSilent() { _silent = true; }
    void answerAgain() { _silent = false; }
    // Waits this long before each answer.
    void delayAnswers(std::chrono::milliseconds delay) { _delay_ms = static_cast<int>(delay.count()); }

    std::vector<Post> posts() const {
        std::lock_guard lock(_mutex);
        return _posts;
    }
    int requestCount() const { return _requests.load(); }

private:
    void serve() {
        while (!_stop) {
            if (!readable(_listen, 20)) continue;
            const int client = ::accept(_listen, nullptr, nullptr);
            if (client < 0) continue;
            handle(client);
            ::close(client);
        }
    }

    void handle(int client) {
        std::string request;
        char buffer[8192];
        size_t headerEnd = std::string::npos;
        size_t contentLength = 0;
        while (!_stop) {
            if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + contentLength) break;
            if (!readable(client, 20)) continue;
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, size_t(got));
            if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
                const std::string head = lower(request.substr(0, headerEnd));
                if (const size_t at = head.find("content-length:"); at != std::string::npos)
                    contentLength = std::stoul(head.substr(at + 15));
            }
        }
        if (_stop) return;
        ++_requests;
        while (_silent && !_stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (_stop) return;
        if (_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(_delay_ms.load()));
        const size_t lineEnd = request.find(' ', request.find(' ') + 1);
        const std::string method = request.substr(0, request.find(' '));
        const std::string path = request.substr(method.size() + 1, lineEnd - method.size() - 1);
        int status = 200;
        std::string body;
        {
            std::lock_guard lock(_mutex);
            if (_failCount != 0 && _failStatus != 0) {
                status = _failStatus;
                if (_failCount > 0) --_failCount;
            } else if (method == "POST" && !_refuseMarker.empty() &&
                       request.find(_refuseMarker, headerEnd) != std::string::npos) {
                status = _refuseStatus;
                body = _refuseAnswer;
            } else if (method == "POST") {
                _posts.push_back({path, request.substr(0, headerEnd), request.substr(headerEnd + 4)});
            } else if (const auto it = _documents.find(path); it != _documents.end()) {
                body = it->second;
            } else {
                status = 404;
            }
        }
        const std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        ::send(client, head.data(), head.size(), MSG_NOSIGNAL);
        ::send(client, body.data(), body.size(), MSG_NOSIGNAL);
    }

    static std::string lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _silent{false};
    std::atomic<int> _delay_ms{0};
    std::atomic<int> _requests{0};
    mutable std::mutex _mutex;
    std::map<std::string, std::string> _documents;
    std::vector<Post> _posts;
    std::string _refuseMarker, _refuseAnswer;
    int _refuseStatus = 0;
    int _failStatus = 0;
    int _failCount = 0;
    std::thread _thread;
};

}  // namespace bktest
