// The probe of the server's port: which host and port a server field names,
// one TCP connection opened and closed, and the box that reports it.
#pragma once

#include "common/erp.h"
#include "errors/messagebox.h"
#include "net/bound.h"
#include "platform/net.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vordex::net {

struct HostPort {
    std::string host;
    std::string porta;
    bool operator==(const HostPort&) const = default;
};

// Host and port of a server field: a blank field is localhost/3050; otherwise
// the text before the first "/" and all the text after it, or the whole text
// and 3050 when there is no "/". Nothing is trimmed.
HostPort hostPortOfServer(const std::string& text);

// What the probe window does on show: a blank host becomes localhost, a blank
// port 3050; other values stay as they are.
HostPort withDefaults(HostPort hp);

// The port to connect to: the text trimmed, as a whole number from 1 to 65535.
// Throws EConvertError.
std::uint16_t tcpPort(const std::string& porta);

// "10 s", "1,5 s": a bound as the texts name it.
std::string secondsText(std::chrono::milliseconds bound);
// A name look-up that ran out of time: "O nome HOST não foi resolvido em 10 s:
// o servidor de nomes (DNS) não respondeu."
std::string nameUnansweredText(const std::string& host, std::chrono::milliseconds bound);
// A server that did not take or answer a connection in time: "O servidor
// HOST/PORTA não respondeu em 10 s."
std::string serverUnansweredText(const std::string& host, const std::string& porta,
                                 std::chrono::milliseconds bound);

// What a server's port did before `deadline`.
enum class PortReach {
    Accepted,       // the port took a TCP connection
    Answered,       // the name or the port answered with a refusal of its own (name not
                    // found, port refused or unreachable): a connect after it hears the same
    NameUnanswered, // the name look-up did not end in time
    PortUnanswered, // the port did not take the connection in time (packets dropped)
    Cancelled,
};
// Resolves `host` and opens and closes one TCP connection to `porta`, all by
// `deadline`. A port text that is no number reads as Answered (nothing to wait for).
PortReach reachServer(const std::string& host, const std::string& porta,
                      std::chrono::steady_clock::time_point deadline,
                      const platform::NetCancel* cancel = nullptr);

struct ProbeResult {
    enum class Status { Success, Failure, Cancelled };
    Status status = Status::Failure;
    std::string error; // the error's own message on failure
};

// Opens a TCP connection to host:porta and closes it again, name look-up
// included, within `timeout`. Every failure (port conversion, host not found or
// not resolved in time, refused, time-out) ends as Failure with its message; a
// raised cancel signal ends it as Cancelled.
ProbeResult testaPorta(const std::string& host, const std::string& porta,
                       std::chrono::milliseconds timeout = kConnectTimeout,
                       const platform::NetCancel* cancel = nullptr);

std::string successText();
// The failure text; the error's message follows "Erro: ".
std::string failureText(const std::string& error);
// The box that reports a finished probe (success or failure).
MessageRequest probeMessage(const ProbeResult& r);

} // namespace vordex::net
