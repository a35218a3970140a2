// The device's own addresses, looked up by its host name (getaddrinfo).
#pragma once

#include <optional>
#include <string>

namespace sdk::net {

// The first IPv4 address the host name resolves to, as dotted text ("192.168.1.20"); none
// when it resolves to no IPv4 address (or not at all), with the reason in `why`.
std::optional<std::string> localIPv4Address(std::string* why = nullptr);

// Tests: answer this instead of looking up (an empty text: no address); none: look up again.
void setLocalAddressForTests(std::optional<std::string> address);

}  // namespace sdk::net
