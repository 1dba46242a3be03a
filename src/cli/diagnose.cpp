#include "cli/diagnose.h"

#include "cli/estacao.h"
#include "common/erp.h"
#include "common/strutil.h"
#include "db/fb/client.h"
#include "db/fb/dynlib.h"
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "db/provisioning.h"
#include "db/versions.h"
#include "errors/exceptions.h"
#include "net/probe.h"
#include "platform/net.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/toolconfig.h"
#include "station/load.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace vordex::cli {

namespace {

using conntest::Base;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// ISC codes the diagnosis reads (iberror.h).
constexpr std::intptr_t kIscIoError = 335544344;
constexpr std::intptr_t kIscLogin = 335544472;
constexpr std::intptr_t kIscWirecryptIncompatible = 335545064;
constexpr std::intptr_t kIscMissWirecrypt = 335545065;
constexpr std::intptr_t kIscWirecryptKey = 335545066;

// Each Firebird attachment waits at most this long for the server.
constexpr std::int64_t kLimiteFirebirdMs = fb::kConnectTimeoutSeconds * 1000;

bool tem(const std::vector<std::intptr_t>& codigos, std::intptr_t c) {
    return std::find(codigos.begin(), codigos.end(), c) != codigos.end();
}

std::string segundos(milliseconds ms) {
    return net::textoSegundos(ms);
}

// Up to four numbers of a version text: the first run of digits and dots that
// holds a dot ("LI-V3.0.11.33637 ..." -> 3,0,11,33637).
std::vector<int> primeiraVersao(const std::string& texto) {
    for (std::size_t p = 0; p < texto.size(); ++p) {
        if (!std::isdigit(static_cast<unsigned char>(texto[p])))
            continue;
        std::size_t e = p;
        while (e < texto.size() &&
               (std::isdigit(static_cast<unsigned char>(texto[e])) || texto[e] == '.'))
            ++e;
        const std::string run = texto.substr(p, e - p);
        if (run.find('.') == std::string::npos) {
            p = e;
            continue;
        }
        std::vector<int> n;
        std::size_t s = 0;
        while (s < run.size() && n.size() < 4) {
            std::size_t d = run.find('.', s);
            const std::string part = run.substr(s, d == std::string::npos ? d : d - s);
            if (part.empty() || part.size() > 9)
                break;
            n.push_back(std::stoi(part));
            if (d == std::string::npos)
                break;
            s = d + 1;
        }
        if (n.size() >= 2)
            return n;
        p = e;
    }
    return {};
}

// A client reports its version in the InterBase numbering ("LI-V6.3.11.33637
// Firebird 3.0"): the "Firebird X.Y" that follows gives the real major and minor.
std::vector<int> numerosDaVersao(const std::string& texto) {
    std::vector<int> n = primeiraVersao(texto);
    const std::string upper = strutil::upperAscii(texto);
    const auto fb = upper.find("FIREBIRD ");
    if (fb != std::string::npos) {
        const auto real = primeiraVersao(texto.substr(fb + 9));
        if (real.size() >= 2 && n.size() >= 2) {
            n[0] = real[0];
            n[1] = real[1];
        } else if (real.size() >= 2) {
            n = real;
        }
    }
    return n;
}

struct Configuracao {
    bool ok = false;
    std::string efetivo;
    std::string erro, oQueFazer;
    station::StationFields campos;
};

Configuracao leConfiguracao() {
    Configuracao c;
    std::string erro;
    c.efetivo = localizaEfetivo(erro);
    if (c.efetivo.empty()) {
        c.erro = "Não foi possível localizar o arquivo de configuração: " + erro;
        c.oQueFazer = "Defina APPDATA (Terminal Services ligado em ZOLT.INI da pasta do "
                      "programa) ou desligue TERMINAL_SERVICES.";
        return c;
    }
    if (const auto problema = problemaDoArquivo(c.efetivo)) {
        c.erro = problema->erro;
        c.oQueFazer = problema->oQueFazer;
        return c;
    }
    if (toolConfig().appPassword.empty()) {
        c.erro = senhaNaoConfigurada();
        c.oQueFazer = "Informe AppPassword na seção [Vordex] de vordex.conf, na pasta do "
                      "programa, ou a variável VORDEX_APP_PASSWORD.";
        return c;
    }
    try {
        station::FieldSet lidos;
        station::leCampos(c.campos, lidos, c.efetivo);
    } catch (const std::exception& e) {
        c.erro = std::string("Não foi possível ler a configuração: ") + e.what();
        c.oQueFazer = "Verifique se o arquivo pode ser lido.";
        return c;
    }
    c.ok = true;
    return c;
}

// One base, step by step.
class Diagnosticador {
public:
    Diagnosticador(const Configuracao& cfg, Base base, const OpcoesDiagnose& opcoes)
        : cfg_(cfg), f_(cfg.campos), opcoes_(opcoes) {
        d_.base = base;
    }

    Diagnostico executa() {
        passo("configuracao", "Configuração encontrada", 0, [&](Passo& p) { configuracao(p); }) &&
            passo("biblioteca", "A biblioteca cliente carrega", 0,
                  [&](Passo& p) { biblioteca(p); }) &&
            passo("nome", "O nome do servidor resolve", opcoes_.limiteRede.count(),
                  [&](Passo& p) { nome(p); }) &&
            passo("eco", "O servidor responde ao eco (ICMP)", opcoes_.limiteRede.count(),
                  [&](Passo& p) { eco(p); }) &&
            passo("porta", "A porta aceita TCP", opcoes_.limiteRede.count(),
                  [&](Passo& p) { porta(p); }) &&
            passo("servico", "O gerenciador de serviços responde", 2 * kLimiteFirebirdMs,
                  [&](Passo& p) { servico(p); }) &&
            passo("conta", "A conta do sistema entra", 0, [&](Passo& p) { conta(p); }) &&
            passo("base", "A base abre", kLimiteFirebirdMs, [&](Passo& p) { abreBase(p); }) &&
            passo("cliente", "A biblioteca cliente serve ao servidor", 0,
                  [&](Passo& p) { cliente(p); });
        return std::move(d_);
    }

private:
    template <class F>
    bool passo(const char* id, const char* titulo, std::int64_t limiteMs, F&& corpo) {
        Passo p;
        p.id = id;
        p.titulo = titulo;
        p.limiteMs = limiteMs;
        const auto inicio = Clock::now();
        try {
            corpo(p);
        } catch (const std::exception& e) {
            p.estado = Passo::Estado::Falhou;
            if (p.causa.empty())
                p.causa = e.what();
        }
        p.tempoMs = std::chrono::duration_cast<milliseconds>(Clock::now() - inicio).count();
        if (p.estado == Passo::Estado::Falhou && p.resultado.empty())
            p.resultado = "falhou";
        d_.passos.push_back(p);
        return p.estado != Passo::Estado::Falhou;
    }

    static void falha(Passo& p, std::string resultado, std::string causa, std::string oQueFazer) {
        p.estado = Passo::Estado::Falhou;
        p.resultado = std::move(resultado);
        p.causa = std::move(causa);
        p.oQueFazer = std::move(oQueFazer);
    }

    void configuracao(Passo& p) {
        if (!cfg_.ok)
            return falha(p, "configuração indisponível", cfg_.erro, cfg_.oQueFazer);
        d_.conexao = conntest::connectionTextOf(d_.base, f_);
        // Every later step addresses the server that the connection reaches.
        hp_ = serverAddress(d_.conexao);
        p.resultado = "arquivo " + cfg_.efetivo;
    }

    void biblioteca(Passo& p) {
        dll_ = strutil::trim(f_.edCaminhoDLL).empty() ? conntest::defaultClientLibraryPath()
                                                      : f_.edCaminhoDLL;
        const std::string oQueFazer =
            "Indique em DLL (ZOLT.INI) a biblioteca cliente do Firebird (fbclient) da "
            "arquitetura deste programa.";
        if (!platform::fileExists(dll_))
            return falha(p, dll_ + " não existe", "Arquivo DLL de Conexão não Encontrado: " + dll_,
                         oQueFazer);
        if (conntest::isGds32(dll_))
            return falha(p, dll_ + " recusada",
                         "Arquivo DLL de Conexão Inválido (gds32.dll): " + dll_, oQueFazer);
        try {
            api_ = &fb::loadClient(dll_);
        } catch (const std::exception& e) {
            return falha(p, dll_ + " não carrega", e.what(), oQueFazer);
        }
        versaoCliente_ = versaoDaBiblioteca(dll_);
        p.resultado =
            dll_ + ", versão " + (versaoCliente_.empty() ? "desconhecida" : versaoCliente_);
    }

    void nome(Passo& p) {
        p.alvo = alvo();
        const std::string oQueFazer =
            "Confira o nome do servidor no campo do servidor (ZOLT.INI) ou use o endereço IP; "
            "verifique o DNS ou o arquivo hosts.";
        platform::Lookup r;
        try {
            r = platform::resolveIpv4Within(hp_.host, opcoes_.limiteRede, nullptr);
        } catch (const std::exception& e) {
            return falha(p, hp_.host + " não resolve",
                         "O nome " + hp_.host + " não foi encontrado: " + e.what(), oQueFazer);
        }
        if (r.status != platform::LookupStatus::Resolved)
            return falha(p, hp_.host + " não resolve",
                         net::textoNomeSemResposta(hp_.host, opcoes_.limiteRede), oQueFazer);
        endereco_ = r.address;
        p.resultado = hp_.host + " -> " + endereco_->text();
    }

    void eco(Passo& p) {
        p.alvo = endereco_->text();
        std::unique_ptr<platform::IcmpEcho> icmp;
        try {
            icmp = platform::IcmpEcho::open();
        } catch (const std::exception& e) {
            p.estado = Passo::Estado::NaoTentado;
            p.resultado = std::string("não tentado: ") + e.what();
            return;
        }
        try {
            const auto r =
                icmp->echo(*endereco_, 1, std::string(32, 'v'), opcoes_.limiteRede, nullptr);
            if (r.status == platform::EchoResult::Status::Reply) {
                p.resultado = "resposta de " + r.from.text() + " em " +
                              std::to_string(r.roundTrip.count()) + " ms, ttl " +
                              std::to_string(r.ttl);
                return;
            }
            p.resultado = r.status == platform::EchoResult::Status::Unreachable
                              ? "destino inalcançável"
                              : "sem resposta em " + segundos(opcoes_.limiteRede);
        } catch (const std::exception& e) {
            p.resultado = std::string("eco não enviado: ") + e.what();
        }
        // A firewall that drops echoes (a Windows server's default) says nothing
        // about the database port: the next step decides.
        p.estado = Passo::Estado::Aviso;
        p.resultado += " (um firewall pode bloquear o ICMP; a porta é verificada a seguir)";
    }

    void porta(Passo& p) {
        const std::string alvo = this->alvo();
        p.alvo = alvo;
        std::uint16_t numero = 0;
        try {
            numero = net::portaTcp(hp_.porta);
        } catch (const std::exception& e) {
            return falha(p, "porta inválida: " + hp_.porta,
                         "A porta do servidor (" + hp_.porta + ") não é um número de 1 a 65535.",
                         "Escreva o servidor como host/porta, por exemplo 192.168.0.1/3050.");
        }
        const auto inicio = Clock::now();
        try {
            platform::tcpConnectAndClose(*endereco_, numero, opcoes_.limiteRede, nullptr);
        } catch (const std::exception& e) {
            const bool esgotou = Clock::now() - inicio >= opcoes_.limiteRede * 9 / 10;
            if (esgotou)
                return falha(p, alvo + " sem resposta em " + segundos(opcoes_.limiteRede),
                             "A porta " + hp_.porta + " de " + hp_.host + " não respondeu em " +
                                 segundos(opcoes_.limiteRede) +
                                 ": os pacotes são descartados no caminho (firewall) ou o "
                                 "endereço não alcança o servidor. (" +
                                 e.what() + ")",
                             "Libere a porta " + hp_.porta +
                                 " no firewall do servidor e da rede, e confira o endereço.");
            return falha(p, alvo + " recusou a conexão",
                         "A porta " + hp_.porta + " de " + hp_.host +
                             " não aceitou a conexão: " + e.what(),
                         "Confira se o servidor Firebird está em execução e escuta nessa porta "
                         "(RemoteServicePort em firebird.conf) e se a porta no campo do "
                         "servidor é a dele.");
        }
        p.resultado = alvo + " aceitou a conexão";
    }

    void servico(Passo& p) {
        helper_ = std::make_unique<TFDScripts>();
        helper_->_paramsConfig.Server_Port_Database = d_.conexao;
        helper_->_paramsConfig.User_Name = kAppAccountName;
        helper_->_paramsConfig.Password = toolConfig().appPassword;
        helper_->_paramsConfig.ClientLib = dll_;
        helper_->setParamsConfig();
        const std::string nomeServico = helper_->infoService().serviceName();
        p.alvo = alvoDe(nomeServico);
        try {
            fb::Service s(*api_, nomeServico, kAppAccountName, toolConfig().appPassword);
            versaoServidor_ = s.serverVersion();
            p.resultado = nomeServico + ": " + versaoServidor_;
            return;
        } catch (const EFDException& e) {
            if (!tem(e.iscCodes(), kIscLogin)) {
                const auto doCliente = causaDoCliente(versaoCliente_, e.iscCodes());
                return falha(p, nomeServico + " não respondeu",
                             doCliente ? *doCliente + "\rErro do servidor: " + e.what()
                                       : "O gerenciador de serviços em " + nomeServico +
                                             " não respondeu: " + e.what(),
                             doCliente ? oQueFazerCliente()
                                       : "Confira se o servidor nessa porta é um Firebird em "
                                         "execução.");
            }
            erroLogin_ = e.what();
            codigosLogin_ = e.iscCodes();
        }
        // It answered, refusing the account: the next step says so. The
        // administrator, when configured, still reads the version.
        const std::string admin = toolConfig().adminPassword;
        if (!admin.empty()) {
            try {
                fb::Service s(*api_, nomeServico, kAdminAccountName, admin);
                versaoServidor_ = s.serverVersion();
            } catch (const std::exception&) {
            }
        }
        p.resultado = nomeServico + " respondeu" +
                      (versaoServidor_.empty() ? " (versão não lida: login recusado)"
                                               : ": " + versaoServidor_);
    }

    void conta(Passo& p) {
        if (!erroLogin_) {
            p.resultado = std::string(kAppAccountName) + " aceita pelo servidor";
            return;
        }
        if (const auto doCliente = causaDoCliente(versaoCliente_, codigosLogin_))
            return falha(p, "login recusado", *doCliente + "\rErro do servidor: " + *erroLogin_,
                         oQueFazerCliente());
        falha(p, "login recusado",
              "O servidor recusou o login da conta do sistema " + std::string(kAppAccountName) +
                  ".\rErro do servidor: " + *erroLogin_,
              "Confira AppPassword (vordex.conf ou VORDEX_APP_PASSWORD). Se a conta não existe "
              "no servidor, crie-a com: vordex-cli check --provision");
    }

    void abreBase(Passo& p) {
        p.alvo = alvoDe(helper_->connection().attachString());
        try {
            helper_->getVrsDB();
        } catch (const EFDException& e) {
            if (const auto doCliente = causaDoCliente(versaoCliente_, e.iscCodes()))
                return falha(p, "não abriu", *doCliente + "\rErro do servidor: " + e.what(),
                             oQueFazerCliente());
            if (tem(e.iscCodes(), kIscIoError))
                return falha(p, "não abriu",
                             "A base não existe no servidor ou ele não consegue abri-la: " +
                                 helper_->pDatabase() + "\rErro do servidor: " + e.what(),
                             "Confira o caminho da base e o ano (Ano) em ZOLT.INI: é o caminho "
                             "como o servidor o vê (SO_Servidor diz o separador).");
            return falha(p, "não abriu", std::string("A base não abriu: ") + e.what(),
                         "Veja o erro do servidor acima.");
        }
        const TGetParams& g = helper_->_getParams;
        ods_ = g.GetODS;
        p.resultado = "ODS " + g.GetODS + " (" + g.GetDescODS + ")" +
                      (g.GetPageSize.empty() ? "" : ", página " + g.GetPageSize);
    }

    void cliente(Passo& p) {
        const std::string exigido = serverVersionName(versaoServidor_, ods_).clientRequired;
        const std::string causa = clienteNaoServe(versaoCliente_, versaoServidor_, exigido);
        if (!causa.empty())
            return falha(p, "não serve", causa, oQueFazerCliente());
        if (versaoCliente_.empty() || versaoServidor_.empty()) {
            p.estado = Passo::Estado::Aviso;
            p.resultado = "não comparado: versão " +
                          std::string(versaoCliente_.empty() ? "do cliente" : "do servidor") +
                          " desconhecida";
            return;
        }
        p.resultado = "cliente " + versaoCliente_ + " com servidor " + versaoServidor_;
    }

    // "host/port" of the server that the connection reaches.
    std::string alvo() const { return hp_.host + "/" + hp_.porta; }
    // "host/port" of the server that a name handed to the client reaches.
    static std::string alvoDe(const std::string& nome) {
        const net::HostPorta hp = serverAddress(nome);
        return hp.host + "/" + hp.porta;
    }

    std::string oQueFazerCliente() const {
        const auto v = versaoNumerica(versaoServidor_);
        return "Use a biblioteca cliente (fbclient) da versão do servidor" +
               (v ? " (Firebird " + std::to_string(v->first) + "." + std::to_string(v->second) + ")"
                  : std::string()) +
               " e indique-a em DLL (ZOLT.INI).";
    }

    const Configuracao& cfg_;
    const station::StationFields& f_;
    const OpcoesDiagnose& opcoes_;
    Diagnostico d_;
    std::string dll_, versaoCliente_, versaoServidor_, ods_;
    const fb::ClientApi* api_ = nullptr;
    net::HostPorta hp_;
    std::optional<platform::Ipv4Address> endereco_;
    std::unique_ptr<TFDScripts> helper_;
    std::optional<std::string> erroLogin_;
    std::vector<std::intptr_t> codigosLogin_;
};

} // namespace

bool Diagnostico::falhou() const {
    for (const auto& p : passos)
        if (p.estado == Passo::Estado::Falhou)
            return true;
    return false;
}

std::optional<std::pair<int, int>> versaoNumerica(const std::string& texto) {
    const auto n = numerosDaVersao(texto);
    if (n.size() < 2)
        return std::nullopt;
    return std::pair{n[0], n[1]};
}

std::optional<std::string> causaDoCliente(const std::string& versaoCliente,
                                          const std::vector<std::intptr_t>& codigos) {
    const std::string qual =
        "A biblioteca cliente" + (versaoCliente.empty() ? "" : " (" + versaoCliente + ")");
    if (tem(codigos, kIscWirecryptIncompatible) || tem(codigos, kIscMissWirecrypt) ||
        tem(codigos, kIscWirecryptKey))
        return qual + " não combina com o servidor: ele exige a criptografia da conexão "
                      "(WireCrypt) de um cliente Firebird 3 ou mais novo.";
    const auto v = versaoNumerica(versaoCliente);
    if (tem(codigos, kIscLogin) && v && v->first < 3)
        return qual + " é anterior ao Firebird 3 e não faz a autenticação (Srp) que o "
                      "servidor pode exigir.";
    return std::nullopt;
}

std::string clienteNaoServe(const std::string& versaoCliente, const std::string& versaoServidor,
                            const std::string& clienteExigido) {
    const auto c = numerosDaVersao(versaoCliente);
    const auto s = numerosDaVersao(versaoServidor);
    if (c.size() < 2)
        return {};
    if (s.size() >= 2 && std::pair{c[0], c[1]} < std::pair{s[0], s[1]})
        return "A biblioteca cliente " + versaoCliente + " é mais antiga que o servidor " +
               versaoServidor + ".";
    const auto e = numerosDaVersao(clienteExigido);
    if (!e.empty() && std::lexicographical_compare(c.begin(), c.end(), e.begin(), e.end()))
        return "O servidor " + versaoServidor + " pede a biblioteca cliente " + clienteExigido +
               " ou mais nova; a indicada é " + versaoCliente + ".";
    return {};
}

std::string versaoDaBiblioteca(const std::string& caminho) {
    std::string erro;
    void* lib = fb::openLibrary(caminho, erro);
    if (!lib)
        return {};
    using Versao = void (*)(char*);
    if (auto f = reinterpret_cast<Versao>(fb::librarySymbol(lib, "isc_get_client_version"))) {
        char buf[256] = {};
        f(buf);
        buf[sizeof buf - 1] = '\0';
        return strutil::trim(buf);
    }
    using Numero = int (*)();
    auto major = reinterpret_cast<Numero>(fb::librarySymbol(lib, "isc_get_client_major_version"));
    auto minor = reinterpret_cast<Numero>(fb::librarySymbol(lib, "isc_get_client_minor_version"));
    if (major && minor)
        return std::to_string(major()) + "." + std::to_string(minor());
    return {};
}

std::vector<Diagnostico> executaDiagnose(const OpcoesDiagnose& opcoes) {
    const Configuracao cfg = leConfiguracao();
    std::vector<Diagnostico> r;
    for (const Base base : opcoes.bases)
        r.push_back(Diagnosticador(cfg, base, opcoes).executa());
    return r;
}

const char* textoEstado(Passo::Estado estado) {
    switch (estado) {
    case Passo::Estado::Ok:
        return "ok";
    case Passo::Estado::Falhou:
        return "FALHOU";
    case Passo::Estado::NaoTentado:
        return "não tentado";
    case Passo::Estado::Aviso:
        return "aviso";
    }
    return "";
}

namespace {
const char* estadoJson(Passo::Estado estado) {
    switch (estado) {
    case Passo::Estado::Ok:
        return "ok";
    case Passo::Estado::Falhou:
        return "failed";
    case Passo::Estado::NaoTentado:
        return "not_tried";
    case Passo::Estado::Aviso:
        return "warning";
    }
    return "";
}

// Continuation lines of a cause start under its first line.
std::string recuado(const std::string& text) {
    std::string out;
    for (const char c : paraTerminal(text)) {
        out += c;
        if (c == '\n')
            out += "      ";
    }
    return out;
}
} // namespace

void escreveTexto(const std::vector<Diagnostico>& r, std::ostream& out) {
    for (const auto& d : r) {
        out << "Diagnóstico " << conntest::baseLabel(d.base);
        if (!d.conexao.empty())
            out << ": " << paraTerminal(d.conexao);
        out << "\n";
        int n = 0;
        for (const auto& p : d.passos) {
            out << "  " << ++n << ". [" << textoEstado(p.estado) << "] " << p.titulo << ": "
                << paraTerminal(p.resultado) << " (" << p.tempoMs << " ms)\n";
            if (p.estado == Passo::Estado::Falhou) {
                out << "     Causa: " << recuado(p.causa) << "\n";
                out << "     O que fazer: " << recuado(p.oQueFazer) << "\n";
            }
        }
        out << (d.falhou() ? "  Parou no passo " + std::to_string(n) + ".\n"
                           : "  Todos os passos passaram.\n");
    }
}

Json paraJson(const std::vector<Diagnostico>& r) {
    Json diagnoses = Json::array();
    bool ok = true;
    for (const auto& d : r) {
        Json steps = Json::array();
        Json parou;
        for (const auto& p : d.passos) {
            const bool falhou = p.estado == Passo::Estado::Falhou;
            if (falhou)
                parou = p.id;
            steps.push(Json::object()
                           .set("step", p.id)
                           .set("title", p.titulo)
                           .set("status", estadoJson(p.estado))
                           .set("result", p.resultado)
                           .set("target", p.alvo.empty() ? Json() : Json(p.alvo))
                           .set("cause", falhou ? Json(comLF(p.causa)) : Json())
                           .set("action", falhou ? Json(comLF(p.oQueFazer)) : Json())
                           .set("bound_ms", p.limiteMs > 0 ? Json(p.limiteMs) : Json())
                           .set("elapsed_ms", p.tempoMs));
        }
        ok = ok && !d.falhou();
        diagnoses.push(Json::object()
                           .set("base", d.base == Base::Dados    ? "dados"
                                        : d.base == Base::Tabdef ? "tabdef"
                                                                 : "fotos")
                           .set("label", conntest::baseLabel(d.base))
                           .set("connection", d.conexao)
                           .set("ok", !d.falhou())
                           .set("stopped_at", parou)
                           .set("steps", steps));
    }
    return Json::object().set("command", "diagnose").set("ok", ok).set("diagnoses", diagnoses);
}

} // namespace vordex::cli
