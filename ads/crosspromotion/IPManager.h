// The device's local IPv4 address, for the cross promotion's activation text.
#pragma once

#include <string>

namespace Quillon::CrossPromotion {

class IPManager {
public:
    // The first IPv4 address of the device's own host name, dotted. Throws std::runtime_error
    // "No network adapters with an IPv4 address in the system!" when there is none.
    static std::string GetLocalIPAddress();
};

}  // namespace Quillon::CrossPromotion
