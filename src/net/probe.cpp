#include "net/probe.h"

#include "common/strutil.h"
#include "errors/convert.h"
#include "errors/exceptions.h"

#include <algorithm>

namespace vordex::net {

HostPorta hostPortaDoServidor(const std::string& texto) {
    if (strutil::trim(texto).empty())
        return {kDefaultHost, kDefaultPort};
    const auto slash = texto.find('/');
    if (slash == std::string::npos)
        return {texto, kDefaultPort};
    return {texto.substr(0, slash), texto.substr(slash + 1)};
}

HostPorta comPadroes(HostPorta hp) {
    if (strutil::trim(hp.host).empty())
        hp.host = kDefaultHost;
    if (strutil::trim(hp.porta).empty())
        hp.porta = kDefaultPort;
    return hp;
}

std::uint16_t portaTcp(const std::string& porta) {
    const std::string texto = strutil::trim(porta);
    const int n = strutil::strToInt(texto);
    if (n < 1 || n > 65535)
        throw EConvertError("'" + texto + "' is not a valid port number (1 to 65535)");
    return static_cast<std::uint16_t>(n);
}

std::string textoSegundos(std::chrono::milliseconds limite) {
    const long long ms = limite.count();
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    const long long decimos = (ms + 50) / 100;
    return std::to_string(decimos / 10) + "," + std::to_string(decimos % 10) + " s";
}

std::string textoNomeSemResposta(const std::string& host, std::chrono::milliseconds limite) {
    return "O nome " + host + " não foi resolvido em " + textoSegundos(limite) +
           ": o servidor de nomes (DNS) não respondeu.";
}

std::string textoServidorSemResposta(const std::string& host, const std::string& porta,
                                     std::chrono::milliseconds limite) {
    return "O servidor " + host + "/" + porta + " não respondeu em " + textoSegundos(limite) + ".";
}

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds ate(Clock::time_point prazo) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::ceil<std::chrono::milliseconds>(prazo - Clock::now()));
}

} // namespace

Alcance alcancaServidor(const std::string& host, const std::string& porta, Clock::time_point prazo,
                        const platform::NetCancel* cancel) {
    std::uint16_t port = 0;
    try {
        port = portaTcp(porta);
    } catch (const EConvertError&) {
        return Alcance::Respondeu;
    }
    platform::Lookup nome;
    try {
        nome = platform::resolveIpv4Within(host, ate(prazo), cancel);
    } catch (const platform::NetError&) {
        return Alcance::Respondeu;
    }
    if (nome.status == platform::LookupStatus::Cancelled)
        return Alcance::Cancelado;
    if (nome.status == platform::LookupStatus::TimedOut)
        return Alcance::NomeSemResposta;
    try {
        if (platform::tcpConnectAndClose(nome.address, port, ate(prazo), cancel) ==
            platform::ConnectStatus::Cancelled)
            return Alcance::Cancelado;
    } catch (const platform::NetError&) {
        if (cancel && cancel->raised())
            return Alcance::Cancelado;
        return Clock::now() >= prazo ? Alcance::PortaSemResposta : Alcance::Respondeu;
    }
    return Alcance::Aceitou;
}

ResultadoTeste testaPorta(const std::string& host, const std::string& porta,
                          std::chrono::milliseconds timeout, const platform::NetCancel* cancel) {
    using Status = ResultadoTeste::Status;
    const auto prazo = Clock::now() + timeout;
    try {
        const std::uint16_t port = portaTcp(porta);
        const platform::Lookup nome = platform::resolveIpv4Within(host, timeout, cancel);
        if (nome.status == platform::LookupStatus::Cancelled)
            return {Status::Cancelado, {}};
        if (nome.status == platform::LookupStatus::TimedOut)
            return {Status::Falha, textoNomeSemResposta(host, timeout)};
        if (platform::tcpConnectAndClose(nome.address, port, ate(prazo), cancel) ==
            platform::ConnectStatus::Cancelled)
            return {Status::Cancelado, {}};
        return {Status::Sucesso, {}};
    } catch (const std::exception& e) {
        if (cancel && cancel->raised())
            return {Status::Cancelado, {}};
        return {Status::Falha, e.what()};
    }
}

std::string textoSucesso() {
    return "Teste do servidor / porta concluído com sucesso!";
}

std::string textoFalha(const std::string& erro) {
    return "Não foi possível conectar-se no servidor / porta informado!\r"
           "\r"
           "Prováveis causas:\r"
           "    - Verifique se o nome do servidor ou IP foi informado corretamente;\r"
           "    - Verifique se a porta de comunicação do gerenciador de banco de dados foi "
           "informada corretamente;\r"
           "    - Verifique se existe algum \"Firewall\" bloqueando a porta de comunicação.\r"
           "\r"
           "Observação:\r"
           "    Persistindo o problema entre em contato com o suporte técnico.\r"
           "\r"
           "Erro: " +
           erro;
}

MessageRequest mensagemTeste(const ResultadoTeste& r) {
    if (r.status == ResultadoTeste::Status::Sucesso)
        return {"Atenção", textoSucesso(), MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok};
    return {"Atenção", textoFalha(r.erro), MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok};
}

} // namespace vordex::net
