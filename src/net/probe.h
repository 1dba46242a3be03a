// The probe of the server's port: which host and port a server field names,
// one TCP connection opened and closed, and the box that reports it.
#pragma once

#include "common/erp.h"
#include "errors/messagebox.h"
#include "platform/net.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vordex::net {

// The probe gives up on a connection that is not open after this long, so
// that a server that drops packets never holds the tool for minutes.
inline constexpr std::chrono::milliseconds kConnectTimeout{10000};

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

// "10 s", "1,5 s": a bound as the texts name it.
std::string textoSegundos(std::chrono::milliseconds limite);
// A name look-up that ran out of time: "O nome HOST não foi resolvido em 10 s:
// o servidor de nomes (DNS) não respondeu."
std::string textoNomeSemResposta(const std::string& host, std::chrono::milliseconds limite);
// A server that did not take or answer a connection in time: "O servidor
// HOST/PORTA não respondeu em 10 s."
std::string textoServidorSemResposta(const std::string& host, const std::string& porta,
                                     std::chrono::milliseconds limite);

// What a server's port did before `prazo`.
enum class Alcance {
    Aceitou,          // the port took a TCP connection
    Respondeu,        // the name or the port answered with a refusal of its own (name not
                      // found, port refused or unreachable): a connect after it hears the same
    NomeSemResposta,  // the name look-up did not end in time
    PortaSemResposta, // the port did not take the connection in time (packets dropped)
    Cancelado,
};
// Resolves `host` and opens and closes one TCP connection to `porta`, all by
// `prazo`. A port text that is no number reads as Respondeu (nothing to wait for).
Alcance alcancaServidor(const std::string& host, const std::string& porta,
                        std::chrono::steady_clock::time_point prazo,
                        const platform::NetCancel* cancel = nullptr);

struct ResultadoTeste {
    enum class Status { Sucesso, Falha, Cancelado };
    Status status = Status::Falha;
    std::string erro; // the error's own message on failure
};

// Opens a TCP connection to host:porta and closes it again, name look-up
// included, within `timeout`. Every failure (port conversion, host not found or
// not resolved in time, refused, time-out) ends as Falha with its message; a
// raised cancel signal ends it as Cancelado.
ResultadoTeste testaPorta(const std::string& host, const std::string& porta,
                          std::chrono::milliseconds timeout = kConnectTimeout,
                          const platform::NetCancel* cancel = nullptr);

std::string textoSucesso();
// The failure text; the error's message follows "Erro: ".
std::string textoFalha(const std::string& erro);
// The box that reports a finished probe (success or failure).
MessageRequest mensagemTeste(const ResultadoTeste& r);

} // namespace vordex::net
