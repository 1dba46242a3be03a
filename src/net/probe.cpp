#include "net/probe.h"

#include "common/convert.h"
#include "common/strutil.h"
#include "errors/exceptions.h"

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

ResultadoTeste testaPorta(const std::string& host, const std::string& porta,
                          std::chrono::milliseconds timeout, const platform::NetCancel* cancel) {
    using Status = ResultadoTeste::Status;
    try {
        const std::uint16_t port = portaTcp(porta);
        const platform::Ipv4Address address = platform::resolveIpv4(host);
        if (platform::tcpConnectAndClose(address, port, timeout, cancel) ==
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
