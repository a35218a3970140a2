/*
 * Answers with the test address when one is set; otherwise takes the host's name, resolves it to
 * IPv4 and returns the first address as text. Each failure gives none and, if asked for, a reason.
 */
#include "sdk/net/HostAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>

namespace sdk::net {
namespace {

// Two levels: no value means a real lookup, an empty text means pretending there is no address.
std::optional<std::string>& forTests() {
    static std::optional<std::string> address;
    return address;
}

}  // namespace

std::optional<std::string> localIPv4Address(std::string* why) {
    if (forTests()) {
        if (forTests()->empty()) {
            if (why) *why = "no IPv4 address (test)";
            return std::nullopt;
        }
        return *forTests();
    }
    // gethostname may cut a long name without ending it; the zeroed last byte, kept out of its
    // size, ends the text.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        if (why) *why = "the host has no name";
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host, nullptr, &hints, &found); rc != 0) {
        if (why) *why = std::string(host) + ": " + gai_strerror(rc);
        return std::nullopt;
    }
    std::optional<std::string> address;
    for (const addrinfo* a = found; a && !address; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) address = text;
    }
    freeaddrinfo(found);
    if (!address && why) *why = std::string(host) + " has no IPv4 address";
    return address;
}

void setLocalAddressForTests(std::optional<std::string> address) { forTests() = std::move(address); }

}  // namespace sdk::net
