/*
 * Passes on the IPv4 address the network layer finds, turning an empty result into an exception
 * callers must catch.
 */
#include "ads/crosspromotion/IPManager.h"

#include <stdexcept>

#include "sdk/net/HostAddress.h"

namespace Quillon::CrossPromotion {

std::string IPManager::GetLocalIPAddress() {
    if (auto address = sdk::net::localIPv4Address()) return *address;
    throw std::runtime_error("No network adapters with an IPv4 address in the system!");
}

}  // namespace Quillon::CrossPromotion
