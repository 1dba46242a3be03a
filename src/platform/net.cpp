// The parts of the network interface that are the same on every system.
#include "platform/net.h"

namespace vordex::platform {

std::string Ipv4Address::text() const {
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
           std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

} // namespace vordex::platform
