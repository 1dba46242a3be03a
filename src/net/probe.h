// The probe of the server's port: which host and port a server field names,
// one TCP connection opened and closed, and the box that reports it.
#pragma once

#include "errors/messagebox.h"
#include "platform/net.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vordex::net {

// The probe gives up on a connection that is not open after this long, so
// that a server that drops packets never holds the tool for minutes.
inline constexpr std::chrono::milliseconds kConnectTimeout{10000};

inline constexpr const char* kDefaultHost = "localhost";
inline constexpr const char* kDefaultPort = "3050";

struct HostPorta {
    std::string host;
    std::string porta;
    bool operator==(const HostPorta&) const = default;
};

// Host and port of a server field: a blank field is localhost/3050; otherwise
// the text before the first "/" and all the text after it, or the whole text
// and 3050 when there is no "/". Nothing is trimmed.
HostPorta hostPortaDoServidor(const std::string& texto);

// What the probe window does on show: a blank host becomes localhost, a blank
// port 3050; other values stay as they are.
HostPorta comPadroes(HostPorta hp);

// The port to connect to: the text trimmed, as a whole number from 1 to 65535.
// Throws EConvertError.
std::uint16_t portaTcp(const std::string& porta);

struct ResultadoTeste {
    enum class Status { Sucesso, Falha, Cancelado };
    Status status = Status::Falha;
    std::string erro; // the error's own message on failure
};

// Opens a TCP connection to host:porta and closes it again. Every failure
// (port conversion, host not found, refused, time-out) ends as Falha with its
// message; a raised cancel signal ends it as Cancelado.
ResultadoTeste testaPorta(const std::string& host, const std::string& porta,
                          std::chrono::milliseconds timeout = kConnectTimeout,
                          const platform::NetCancel* cancel = nullptr);

std::string textoSucesso();
// The failure text; the error's message follows "Erro: ".
std::string textoFalha(const std::string& erro);
// The box that reports a finished probe (success or failure).
MessageRequest mensagemTeste(const ResultadoTeste& r);

} // namespace vordex::net
