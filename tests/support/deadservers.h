// Two dead Firebird servers, for the tests whose run must end within one
// connection's bound however many bases it checks: one that takes the
// connection and never answers, and Firebird's own port 3050, whose packets
// vanish. Both live in a private network namespace of the calling thread
// (net/netns.h: root only, so the tests skip with
// VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK first), where the run then goes.
#pragma once

#include "db/fb/fb.h"
#include "net/netns.h"
#include "support/silentserver.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vordex::test {

class DeadServers {
public:
    // One connection's bound, with slack for a loaded machine.
    static constexpr std::chrono::milliseconds kBound =
        std::chrono::duration_cast<std::chrono::milliseconds>(fb::kConnectTimeout +
                                                              std::chrono::seconds(2));
    static constexpr std::uint16_t kDroppedPort = 3050;

    DeadServers() { net_.dropTcpPort(kDroppedPort); }

    // The server fields naming each ("host/port").
    std::string silentServer() const { return "127.0.0.1/" + std::to_string(silent_.port()); }
    static std::string droppedServer() { return "127.0.0.1/" + std::to_string(kDroppedPort); }

private:
    PrivateNetwork net_;
    SilentServer silent_; // made after the namespace: it listens inside it
};

} // namespace vordex::test
