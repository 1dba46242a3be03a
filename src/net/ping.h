// The ping of the server: an ICMP echo client, the record of one reply, the
// line a reply writes and one run of echoes.
#pragma once

#include "errors/exceptions.h"
#include "platform/net.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vordex::net {

// A network operation that failed (host not found, socket that cannot open).
class ENetError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr int kPacketSize = 1024;                           // payload of each echo
inline constexpr std::chrono::milliseconds kReceiveTimeout{10000}; // wait for one reply
inline constexpr int kReferenceBytes = 72; // reply size the loss is measured against

// What one echo brought back; 0 bytes when nothing came in time.
struct ReplyStatus {
    int BytesReceived = 0; // the whole IP packet as received
    std::string FromIpAddress;
    std::uint16_t SequenceId = 0;
    std::uint8_t TimeToLive = 0;
    std::uint32_t MsRoundTripTime = 0;
};

// What the ping window needs of an echo client.
class EchoClient {
public:
    virtual ~EchoClient() = default;
    virtual void setHost(const std::string& host) = 0;
    // One echo to the host; the reply record, or nullopt when cancelled.
    // Throws ENetError when the host cannot be resolved or no echo can be sent.
    virtual std::optional<ReplyStatus> ping() = 0;
    // From any thread: a waiting echo returns at once and no other starts.
    virtual void cancel() = 0;
};

// ICMP echo client over IPv4: counts its own sequence numbers (from 1), sends
// `packetSize` bytes of payload and waits `receiveTimeout` for each reply, and
// as long for the host name's look-up; cancel() ends either at once.
class IcmpClient : public EchoClient {
public:
    explicit IcmpClient(std::chrono::milliseconds receiveTimeout = kReceiveTimeout,
                        int packetSize = kPacketSize);
    ~IcmpClient() override;

    void setHost(const std::string& host) override;
    std::optional<ReplyStatus> ping() override;
    void cancel() override;

private:
    std::chrono::milliseconds receiveTimeout_;
    std::string payload_;
    std::string host_;
    std::optional<platform::Ipv4Address> address_;
    std::unique_ptr<platform::IcmpEcho> socket_;
    platform::NetCancel cancel_;
    std::uint16_t sequence_ = 0;
};

// The host an address field names: the text before its first "/" (not trimmed).
std::string pingHost(const std::string& address);

// "->N Bytes Perdidos  P% de Perda" below the 72-byte reference, else "".
std::string lossText(int bytesReceived);
// The memo line of one reply.
std::string replyLine(const ReplyStatus& reply);

// One run: `count` echoes to `host`, each reply handed to `onReply` as it comes.
// Ends early, without error, when the client is cancelled.
void runPing(EchoClient& client, const std::string& host, int count,
             const std::function<void(const ReplyStatus&)>& onReply);

// Texts of the window.
std::string countErrorText(const std::string& conversionError);
std::string endOfRunText();

} // namespace vordex::net
