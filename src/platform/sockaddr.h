// The system's socket addresses and IpAddress, both ways: POSIX and Winsock
// share these structures and fields.
#pragma once

#include "platform/net.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstdint>
#include <cstring>
#include <optional>

namespace vordex::platform::detail {

// The system's form of `a` on `port`; `size` gets its length.
template <typename Size>
sockaddr_storage sockaddrOf(const IpAddress& a, std::uint16_t port, Size& size) {
    // The storage is zeroed first, so every field not set below (sin6_flowinfo, the padding of
    // sockaddr_in) stays zero; sockaddr_storage is large enough for either family.
    sockaddr_storage ss{};
    if (a.v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
        in6->sin6_family = AF_INET6;
        // htons stores the port in network byte order: port 443 (0x01BB) lands as the bytes 01 BB.
        in6->sin6_port = htons(port);
        in6->sin6_scope_id = a.scope;
        std::memcpy(&in6->sin6_addr, a.bytes.data(), 16);
        size = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&ss);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        // Only the first four bytes of a.bytes are taken for an IPv4 address.
        std::memcpy(&in->sin_addr, a.bytes.data(), 4);
        size = sizeof(sockaddr_in);
    }
    return ss;
}

// `sa` must point at a real address; a family other than AF_INET or AF_INET6 gives nullopt.
inline std::optional<IpAddress> addressOf(const sockaddr* sa) {
    IpAddress a;
    if (sa->sa_family == AF_INET) {
        // The IPv4 case leaves v6 and scope as a default-constructed IpAddress has them.
        std::memcpy(a.bytes.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
        return a;
    }
    if (sa->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        a.v6 = true;
        a.scope = in6->sin6_scope_id;
        std::memcpy(a.bytes.data(), &in6->sin6_addr, 16);
        return a;
    }
    return std::nullopt;
}

} // namespace vordex::platform::detail
