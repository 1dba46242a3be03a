// How long the tool waits on the network for one answer: a name look-up, a
// connect, a server's reply to a connection or to a request.
#pragma once

#include <chrono>

namespace vordex::net {

// A server that drops packets or never answers holds the tool this long at
// most, never for minutes (the port probe, every attachment to a server).
inline constexpr std::chrono::seconds kConnectTimeout{10};

} // namespace vordex::net
