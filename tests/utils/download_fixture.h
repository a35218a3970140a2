// A small HTTP server on 127.0.0.1 for the download tests and benchmarks: each connection is
// served on its own thread (so many downloads can run at once), and each path can answer a
// document, a status (404, 500), nothing at all (a stalled server), a document sent slowly
// in chunks (a drip), or a body without end, with no length or a huge declared one (a hostile
// server). Counts the requests per path. Stops by itself when destroyed.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdk/loopback_socket.h"

namespace bktest {

class DownloadServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        bool silent = false;       // read the request, never answer
        size_t chunk_bytes = 0;    // > 0: send the body in chunks ...
        int chunkInterval_ms = 0;  // ... this far apart
        bool endless = false;      // bytes until the client goes, after a head declaring ...
        unsigned long long declared_bytes = 0;  // ... this length (0: none)

        static Answer code(int statusCode, std::string body = "") { return {statusCode, std::move(body), false, 0, 0}; }
        static Answer stalled() { return {200, "", true, 0, 0}; }
        static Answer slow(std::string body, size_t chunk_bytes, int interval_ms) {
            return {200, std::move(body), false, chunk_bytes, interval_ms};
        }
        static Answer endlessBody(unsigned long long declared = 0) {
            Answer a = code(200);
            a.endless = true;
            a.declared_bytes = declared;
            return a;
        }
    };

    DownloadServer() {
        _listen = listenOnLoopback(128, _port);
        // Without a listening socket no acceptor starts, and the destructor then skips the join
        // and the close.
        if (_listen < 0) return;
        _acceptor = std::thread([this] { acceptLoop(); });
    }
    ~DownloadServer() {
        _stop = true;
        // The acceptor is joined first because it appends to the worker list; after that the list
        // can no longer grow.
        if (_acceptor.joinable()) _acceptor.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(_mutex);
            // The list is swapped out so that the joins run without the mutex. A worker may still
            // need it to look up its answer, and joining under the lock would deadlock.
            workers.swap(_workers);
        }
        for (std::thread& t : workers) t.join();
        if (_listen >= 0) ::close(_listen);
    }

    bool ok() const { return _port != 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    void set(const std::string& path, Answer answer) {
        std::lock_guard lock(_mutex);
        // Replaces an earlier answer for the path. A request that has already copied the old one
        // still finishes with it.
        _answers[path] = std::move(answer);
    }
    void document(const std::string& path, std::string body) { set(path, Answer::code(200, std::move(body))); }
    int requests(const std::string& path) const {
        std::lock_guard lock(_mutex);
        // find instead of operator[] keeps the method const and adds no entry for a path that was
        // not requested.
        const auto it = _counts.find(path);
        return it == _counts.end() ? 0 : it->second;
    }
    int totalRequests() const { return _total.load(); }

private:
    void acceptLoop() {
        while (!_stop) {
            // Gives up the wait regularly so that _stop is seen even when no client connects.
            if (!readable(_listen, 10)) continue;
            const int client = ::accept(_listen, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard lock(_mutex);
            _workers.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }

    bool sendAll(int client, const char* data, size_t size) {
        while (size > 0 && !_stop) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE could end the test process. One send may take only part of the data, hence
            // the loop.
            const ssize_t sent = ::send(client, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return size == 0;
    }

    // A head, then bytes for as long as the client reads them (never blocking past a stop).
    void sendForEver(int client, unsigned long long declared) {
        std::string head = "HTTP/1.1 200 X\r\nConnection: close\r\n";
        if (declared) head += "Content-Length: " + std::to_string(declared) + "\r\n";
        head += "\r\n";
        if (!sendAll(client, head.data(), head.size())) return;
        const std::string block(64 * 1024, 'x');
        while (!_stop) {
            pollfd p{client, POLLOUT, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            if (p.revents & (POLLERR | POLLHUP)) return;
            if (::send(client, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) return;
        }
    }

    void serve(int client) {
        std::string request;
        char buffer[4096];
        while (!_stop && request.find("\r\n\r\n") == std::string::npos) {
            if (!readable(client, 10)) continue;
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<size_t>(got));
        }
        if (_stop) return;
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Answer answer = Answer::code(404);
        {
            std::lock_guard lock(_mutex);
            ++_counts[path];
            if (const auto it = _answers.find(path); it != _answers.end()) answer = it->second;
        }
        ++_total;
        if (answer.silent) {
            while (!_stop && !readable(client, 10)) {
            }
            return;  // the client gave up, or the server stops
        }
        if (answer.endless) {
            sendForEver(client, answer.declared_bytes);
            return;
        }
        const std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                                 std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (!sendAll(client, head.data(), head.size())) return;
        if (answer.chunk_bytes == 0) {
            sendAll(client, answer.body.data(), answer.body.size());
            return;
        }
        for (size_t at = 0; at < answer.body.size() && !_stop; at += answer.chunk_bytes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.chunkInterval_ms));
            if (!sendAll(client, answer.body.data() + at, std::min(answer.chunk_bytes, answer.body.size() - at))) return;
        }
    }

    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _total{0};
    // Guards _answers, _counts and _workers; mutable so that the const requests() can lock it.
    mutable std::mutex _mutex;
    std::map<std::string, Answer> _answers;
    std::map<std::string, int> _counts;
    std::vector<std::thread> _workers;
    std::thread _acceptor;
};

}  // namespace bktest
