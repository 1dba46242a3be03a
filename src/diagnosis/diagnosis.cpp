/*
 * Diagnoses one base at a time as a fixed chain of steps: the settings, loading the client
 * library, resolving the server's name, an ICMP echo, a TCP connect to the port, the services
 * manager, the system account's login, opening the base, and comparing client and server versions.
 * Each step appends a Step to the Diagnosis, and the chain stops after the first step that fails,
 * because step() returns false and the && chain short-circuits. The steps hand state forward
 * through Diagnoser's fields, so their order is required. Examples: the server address from the
 * settings, the loaded API, the resolved addresses, the scripts helper, and the refused login with
 * its probes and account list. Failures are named through the causes of causes.h so they carry
 * stable codes, and writeText renders the steps as terminal text.
 */
#include "diagnosis/diagnosis.h"

#include "diagnosis/causes.h"

#include "common/erp.h"
#include "common/strutil.h"
#include "db/fb/client.h"
#include "db/fb/dynlib.h"
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "db/provisioning.h"
#include "db/versions.h"
#include "errors/exceptions.h"
#include "errors/isccodes.h"
#include "net/probe.h"
#include "platform/net.h"
#include "platform/platform.h"
#include "settings/toolconfig.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace vordex::diagnosis {

namespace {

using conntest::Base;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Each Firebird attachment waits at most this long for the server.
constexpr std::int64_t kFirebirdBoundMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(fb::kConnectTimeout).count();

// True when `c` is among the server's ISC codes; a plain linear search, since the lists are short.
bool has(const std::vector<std::intptr_t>& codes, std::intptr_t c) {
    return std::find(codes.begin(), codes.end(), c) != codes.end();
}

std::string seconds(milliseconds ms) {
    return net::secondsText(ms);
}

// Up to four numbers of a version text: the first run of digits and dots that
// holds a dot ("LI-V3.0.11.33637 ..." -> 3,0,11,33637).
std::vector<int> firstVersion(const std::string& text) {
    // Every digit starts a candidate run; a run with no dot (a build number alone, say) is skipped
    // whole by moving `p` to its end.
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (!std::isdigit(static_cast<unsigned char>(text[p])))
            continue;
        std::size_t e = p;
        while (e < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[e])) || text[e] == '.'))
            ++e;
        const std::string run = text.substr(p, e - p);
        if (run.find('.') == std::string::npos) {
            p = e;
            continue;
        }
        std::vector<int> n;
        std::size_t s = 0;
        while (s < run.size() && n.size() < 4) {
            std::size_t d = run.find('.', s);
            const std::string part = run.substr(s, d == std::string::npos ? d : d - s);
            // An empty part (from "3." or "1..2") or one over nine digits ends the run here, which
            // keeps std::stoi within int range.
            if (part.empty() || part.size() > 9)
                break;
            n.push_back(std::stoi(part));
            if (d == std::string::npos)
                break;
            s = d + 1;
        }
        // At least two numbers are needed: "3." yields only {3}, so the search goes on past that
        // run.
        if (n.size() >= 2)
            return n;
        p = e;
    }
    return {};
}

// A client reports its version in the InterBase numbering ("LI-V6.3.11.33637
// Firebird 3.0"): the "Firebird X.Y" that follows gives the real major and minor.
std::vector<int> versionNumbers(const std::string& text) {
    // Worked example: "LI-V6.3.11.33637 Firebird 3.0" first gives {6,3,11,33637}. The text after
    // "FIREBIRD " (nine characters, matched in any case) gives {3,0}, so the result is
    // {3,0,11,33637}. A text with only "Firebird 4.0" gives {4,0}.
    std::vector<int> n = firstVersion(text);
    const std::string upper = strutil::upperAscii(text);
    const auto fb = upper.find("FIREBIRD ");
    if (fb != std::string::npos) {
        const auto real = firstVersion(text.substr(fb + 9));
        if (real.size() >= 2 && n.size() >= 2) {
            n[0] = real[0];
            n[1] = real[1];
        } else if (real.size() >= 2) {
            n = real;
        }
    }
    return n;
}

// One base, step by step.
class Diagnoser {
public:
    // `f_` refers into `cfg`, so the Settings must outlive the Diagnoser; the base is stored in
    // the Diagnosis it builds.
    Diagnoser(const Settings& cfg, Base base, const Options& options)
        : cfg_(cfg), f_(cfg.fields), options_(options) {
        d_.base = base;
    }

    // Steps after a failed one are neither run nor recorded, so d_.steps ends with the failing
    // step. The bound given to each step is only recorded with it: the network steps get
    // networkBound, the services step twice the attachment bound. run() moves d_ out, so a
    // Diagnoser serves one run.
    Diagnosis run() {
        step("configuracao", "Configuração encontrada", 0, [&](Step& p) { settings(p); }) &&
            step("biblioteca", "A biblioteca cliente carrega", 0, [&](Step& p) { library(p); }) &&
            step("nome", "O nome do servidor resolve", options_.networkBound.count(),
                 [&](Step& p) { name(p); }) &&
            step("eco", "O servidor responde ao eco (ICMP)", options_.networkBound.count(),
                 [&](Step& p) { echo(p); }) &&
            step("porta", "A porta aceita TCP", options_.networkBound.count(),
                 [&](Step& p) { porta(p); }) &&
            step("servico", "O gerenciador de serviços responde", 2 * kFirebirdBoundMs,
                 [&](Step& p) { service(p); }) &&
            step("conta", "A conta do sistema entra", 0, [&](Step& p) { account(p); }) &&
            step("base", "A base abre", kFirebirdBoundMs, [&](Step& p) { openBase(p); }) &&
            step("cliente", "A biblioteca cliente serve ao servidor", 0,
                 [&](Step& p) { client(p); });
        return std::move(d_);
    }

private:
    template <class F>
    bool step(const char* id, const char* title, std::int64_t boundMs, F&& body) {
        // The body may fill any field of `p`; an exception that escapes it marks the step Failed
        // and uses its text as the cause only when the body had not already set one. The time
        // covers the whole body, including the catch.
        Step p;
        p.id = id;
        p.title = title;
        p.boundMs = boundMs;
        const auto start = Clock::now();
        try {
            body(p);
        } catch (const std::exception& e) {
            p.state = Step::State::Failed;
            if (p.cause.empty())
                p.cause = e.what();
        }
        p.timeMs = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
        if (p.state == Step::State::Failed && p.result.empty())
            p.result = "falhou";
        d_.steps.push_back(p);
        // onStep sees the whole Diagnosis after each step, so a caller can show progress as it
        // grows.
        if (options_.onStep)
            options_.onStep(d_);
        // Warning and NotTried let the chain go on; only Failed stops it.
        return p.state != Step::State::Failed;
    }

    // The plain form leaves code and evidence empty; the NamedCause form adds them; the last wraps
    // a literal code into a NamedCause.
    static void failure(Step& p, std::string result, std::string cause, std::string whatToDo) {
        p.state = Step::State::Failed;
        p.result = std::move(result);
        p.cause = std::move(cause);
        p.whatToDo = std::move(whatToDo);
    }
    static void failure(Step& p, std::string result, NamedCause named, std::string evidence) {
        failure(p, std::move(result), std::move(named.cause), std::move(named.whatToDo));
        p.code = std::move(named.code);
        p.evidence = std::move(evidence);
    }
    static void failure(Step& p, std::string result, std::string cause, std::string whatToDo,
                        const char* code, std::string evidence) {
        failure(p, std::move(result), NamedCause{code, std::move(cause), std::move(whatToDo)},
                std::move(evidence));
    }

    // What the server answered, for the cause that it names.
    Refusal refusal(const EFDException& e, std::string database = {}) const {
        // Carries the versions known so far: serverVersion_ stays "" until the services step has
        // read it.
        return Refusal{e.iscCodes(), e.what(), clientVersion_, serverVersion_, std::move(database)};
    }

    // Unusable settings fail with their own text as cause and as evidence, under the settings
    // code.
    void settings(Step& p) {
        if (!cfg_.ok)
            return failure(p, "configuração indisponível", cfg_.error, cfg_.whatToDo,
                           code::kSettings, cfg_.error);
        d_.connection = conntest::connectionTextOf(d_.base, f_);
        // Every later step addresses the server that the connection reaches.
        hp_ = serverAddress(d_.connection);
        p.result = "arquivo " + cfg_.effective;
    }

    void library(Step& p) {
        // A DLL field that is empty or only blanks means the default client library path.
        dll_ = strutil::trim(f_.edCaminhoDLL).empty() ? conntest::defaultClientLibraryPath()
                                                      : f_.edCaminhoDLL;
        // The file is judged before loading; only the missing-library code reads "não existe",
        // every other refusal reads "recusada".
        if (auto refused = libraryRefused(dll_)) {
            const std::string result =
                dll_ + (refused->code == code::kLibraryMissing ? " não existe" : " recusada");
            return failure(p, result, std::move(*refused), std::string());
        }
        try {
            // `api_` points at the client that loadClient hands back; every later Firebird step
            // uses it.
            api_ = &fb::loadClient(dll_);
        } catch (const fb::ClientLoadError& e) {
            return failure(p, dll_ + " não carrega", libraryNotLoaded(e, dll_), e.evidence());
        } catch (const std::exception& e) {
            return failure(p, dll_ + " não carrega",
                           libraryNotLoaded(fb::loadFailure(dll_, e.what()), dll_), e.what());
        }
        // The version is read by opening the library again through libraryVersion, and is "" when
        // it exposes none.
        clientVersion_ = libraryVersion(dll_);
        p.result = dll_ + ", versão " + (clientVersion_.empty() ? "desconhecida" : clientVersion_);
    }

    void name(Step& p) {
        p.target = target();
        const std::string whatToDo =
            "Confira o nome do servidor no campo do servidor (ZOLT.INI) ou use o endereço IP; "
            "verifique o DNS ou o arquivo hosts.";
        platform::Resolution r;
        const auto start = Clock::now();
        try {
            // A thrown error is an unknown name; a lookup that ends without Resolved is named as
            // unanswered within the bound.
            r = platform::resolveAllWithin(hp_.host, options_.networkBound, options_.cancel);
        } catch (const std::exception& e) {
            return failure(p, hp_.host + " não resolve",
                           "O nome " + hp_.host + " não foi encontrado: " + e.what(), whatToDo,
                           code::kNameUnknown, e.what());
        }
        if (r.status != platform::LookupStatus::Resolved) {
            auto named = nameUnanswered(hp_.host, options_.networkBound);
            std::string evidence = named.cause;
            return failure(p, hp_.host + " não resolve", std::move(named), std::move(evidence));
        }
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        addresses_ = r.addresses;
        std::string list;
        for (const auto& a : addresses_)
            list += (list.empty() ? "" : ", ") + a.text();
        p.result = hp_.host + " -> " + list;
        // A slow lookup still passes, as a Warning, since the server was found.
        if (took > kSlowLookup) {
            // Every connection to the server waits for the name server again.
            p.state = Step::State::Warning;
            p.result += " (o servidor de nomes (DNS) demorou " + std::to_string(took.count()) +
                        " ms; cada conexão espera por ele: use o endereço IP ou o arquivo hosts)";
        }
    }

    // The first IPv4 address of the name, for the echo.
    std::optional<platform::Ipv4Address> ipv4() const {
        // Copies the four bytes of the first address without the v6 flag; nullopt when the name
        // has only IPv6 addresses.
        for (const auto& a : addresses_)
            if (!a.v6)
                return platform::Ipv4Address{{a.bytes[0], a.bytes[1], a.bytes[2], a.bytes[3]}};
        return std::nullopt;
    }

    // This step never fails: no IPv4 address or no ICMP socket gives NotTried, and any outcome but
    // a reply gives a Warning.
    void echo(Step& p) {
        const auto address = ipv4();
        if (!address) {
            p.state = Step::State::NotTried;
            p.result = "não tentado: " + hp_.host + " não tem endereço IPv4";
            return;
        }
        p.target = address->text();
        std::unique_ptr<platform::IcmpEcho> icmp;
        try {
            icmp = platform::IcmpEcho::open();
        } catch (const std::exception& e) {
            p.state = Step::State::NotTried;
            p.result = std::string("não tentado: ") + e.what();
            return;
        }
        try {
            // A single echo, sequence 1, with 32 bytes of 'v' as payload, waiting at most
            // networkBound.
            const auto r = icmp->echo(*address, 1, std::string(32, 'v'), options_.networkBound,
                                      options_.cancel);
            if (r.status == platform::EchoResult::Status::Reply) {
                p.result = "resposta de " + r.from.text() + " em " +
                           std::to_string(r.roundTrip.count()) + " ms, ttl " +
                           std::to_string(r.ttl);
                return;
            }
            p.result = r.status == platform::EchoResult::Status::Unreachable
                           ? "destino inalcançável"
                           : "sem resposta em " + seconds(options_.networkBound);
        } catch (const std::exception& e) {
            p.result = std::string("eco não enviado: ") + e.what();
        }
        // A firewall that drops echoes (a Windows server's default) says nothing
        // about the database port: the next step decides.
        p.state = Step::State::Warning;
        p.result += " (um firewall pode bloquear o ICMP; a porta é verificada a seguir)";
    }

    void porta(Step& p) {
        const std::string target = this->target();
        p.target = target;
        std::uint16_t number = 0;
        try {
            // The port text must parse to 1..65535, or the step fails with the invalid-port code.
            number = net::tcpPort(hp_.porta);
        } catch (const std::exception& e) {
            return failure(p, "porta inválida: " + hp_.porta,
                           "A porta do servidor (" + hp_.porta + ") não é um número de 1 a 65535.",
                           "Escreva o servidor como host/porta, por exemplo 192.168.0.1/3050.",
                           code::kPortInvalid, e.what());
        }
        // Each address of the name in turn, as the client tries them.
        std::vector<std::string> accepted, refused;
        std::string firstError;
        bool timedOut = false;
        // Every address is tried, even after one accepts, so the result can list the ones that
        // refuse.
        for (const auto& a : addresses_) {
            const auto start = Clock::now();
            try {
                platform::tcpConnectAndClose(a, number, options_.networkBound, options_.cancel);
                accepted.push_back(a.text());
            } catch (const std::exception& e) {
                if (firstError.empty())
                    firstError = e.what();
                // An attempt that used 90% of the bound counts as unanswered rather than refused:
                // with a 3000 ms bound, a failure after 2700 ms or more.
                if (Clock::now() - start >= options_.networkBound * 9 / 10)
                    timedOut = true;
                refused.push_back(a.text() + " (" + familyOf(a) + ")");
            }
        }
        // When no address accepted and any one timed out, the port is named as dropped, even if
        // other addresses refused at once.
        if (accepted.empty() && timedOut)
            return failure(p, target + " sem resposta em " + seconds(options_.networkBound),
                           portDropped(hp_.host, hp_.porta, options_.networkBound), firstError);
        // Every address refused quickly: the cause adds the one-family hint when all addresses
        // share the IPv4 or IPv6 family.
        if (accepted.empty()) {
            // A name of one family only, on a server that listens on the other.
            const bool oneFamily = std::all_of(addresses_.begin(), addresses_.end(), [&](auto& a) {
                return a.v6 == addresses_.front().v6;
            });
            std::string cause = "A porta " + hp_.porta + " de " + hp_.host +
                                " não aceitou a conexão: " + firstError;
            if (oneFamily)
                cause += "\nO nome " + hp_.host + " só tem endereço " +
                         familyOf(addresses_.front()) + " (" + addresses_.front().text() +
                         "): o servidor pode não escutar em " + familyOf(addresses_.front()) + ".";
            return failure(p, target + " recusou a conexão", std::move(cause),
                           "Confira se o servidor Firebird está em execução e escuta nessa porta "
                           "(RemoteServicePort em firebird.conf) e se a porta no campo do "
                           "servidor é a dele; um servidor que escuta só em IPv4 (ou só em IPv6) "
                           "não atende os endereços da outra família (RemoteBindAddress em "
                           "firebird.conf, ou o endereço IP no campo do servidor).",
                           code::kPortRefused, firstError);
        }
        p.result = target + " aceitou a conexão";
        // At least one address accepted, so this is a Warning, never a failure.
        if (!refused.empty()) {
            // The client goes on to the next address; it costs a refusal each time.
            p.state = Step::State::Warning;
            std::string others;
            for (const auto& r : refused)
                others += (others.empty() ? "" : ", ") + r;
            p.result += " em " + accepted.front() + "; não em " + others +
                        ": o servidor não escuta nesse endereço";
        }
    }

    static std::string familyOf(const platform::IpAddress& a) { return a.v6 ? "IPv6" : "IPv4"; }

    void service(Step& p) {
        // A login the settings already know to be impossible stops here, before any attachment.
        if (!cfg_.loginError.empty())
            return failure(p, "não tentado: sem login possível", cfg_.loginError,
                           cfg_.loginWhatToDo, code::kSettings, cfg_.loginError);
        // The helper built here is kept for openBase, which runs only after this step and the
        // account step pass.
        helper_ = std::make_unique<TFDScripts>();
        helper_->setConnectionParams(d_.connection, kAppAccountName, toolConfig().appPassword,
                                     dll_);
        // The services manager name is derived by the helper from the connection text.
        const std::string serviceName = helper_->infoService().serviceName();
        p.target = targetOf(serviceName);
        try {
            // A successful attachment reads the server's version and ends the step; only a refused
            // login falls through to the probes below.
            fb::Service s(*api_, serviceName, kAppAccountName, toolConfig().appPassword);
            serverVersion_ = s.serverVersion();
            p.result = serviceName + ": " + serverVersion_;
            return;
        } catch (const fb::ServerNoAnswer& e) {
            return failure(p, serviceName + " não respondeu", noAnswerCause(e, hp_), evidenceOf(e));
        } catch (const EFDException& e) {
            // Without the login code, a named cause fails the step. The auth-plugin cause is first
            // narrowed by probing each method alone. An error that names no known cause is read as
            // something other than Firebird on the port.
            if (!has(e.iscCodes(), isc::login)) {
                if (auto named = namedCause(refusal(e))) {
                    // No login in common: a server that takes no Srp is named as such.
                    if (named->code == code::kAuthPlugin) {
                        const auto probes = probeAuthPlugins(*api_, serviceName, kAppAccountName,
                                                             toolConfig().appPassword);
                        if (auto server = authServerCause(probes))
                            return failure(p, serviceName + " recusou", std::move(*server),
                                           evidenceOf(e) + "\r" + probeEvidence(probes));
                    }
                    return failure(p, serviceName + " recusou", std::move(*named), evidenceOf(e));
                }
                return failure(p, serviceName + " não respondeu como um Firebird",
                               notFirebird(hp_.host, hp_.porta), evidenceOf(e));
            }
            // A refused login does not fail this step: the error is kept for the account step,
            // which names its cause.
            loginError_ = e.what();
            loginEvidence_ = evidenceOf(e);
            loginCodes_ = e.iscCodes();
        }
        // Which logins the server takes, each offered alone: a server that
        // takes no Srp refuses every account made with it.
        probes_ = probeAuthPlugins(*api_, serviceName, kAppAccountName, toolConfig().appPassword);
        // It answered, refusing the account: the next step says so. The
        // administrator, when configured, still reads the version and lists
        // the accounts, which tell a wrong password from a missing account.
        const std::string admin = toolConfig().adminPassword;
        // Only an administrator login refusal is kept; every other error of the administrator is
        // ignored, leaving accounts_ unset.
        if (!admin.empty()) {
            try {
                fb::Service s(*api_, serviceName, kAdminAccountName, admin);
                serverVersion_ = s.serverVersion();
                // An empty list tells nothing apart.
                if (auto names = s.userNames(); !names.empty())
                    accounts_ = std::move(names);
            } catch (const EFDException& e) {
                if (has(e.iscCodes(), isc::login))
                    adminRefused_ = evidenceOf(e);
            } catch (const std::exception&) {
            }
        }
        // The version part tells whether the administrator could read it after the system account
        // was refused.
        p.result =
            serviceName + " respondeu" +
            (serverVersion_.empty() ? " (versão não lida: login recusado)" : ": " + serverVersion_);
    }

    void account(Step& p) {
        // loginError_ is set only by a refused login in the services step, so it is unset here
        // when that login was accepted.
        if (!loginError_) {
            p.result = std::string(kAppAccountName) + " aceita pelo servidor";
            return;
        }
        const Refusal r{loginCodes_, *loginError_, clientVersion_, serverVersion_, {}};
        // Causes are tried in order: a client older than the server first, then a server that
        // takes no Srp, then the account list. That list tells a wrong password from a missing
        // account, and is nullopt with no administrator.
        if (auto named = namedCause(r); named && named->code == code::kOldClient)
            return failure(p, "login recusado", std::move(*named), loginEvidence_);
        if (auto named = authServerCause(probes_))
            return failure(p, "login recusado", std::move(*named),
                           loginEvidence_ + "\r" + probeEvidence(probes_));
        std::string evidence = loginEvidence_;
        if (adminRefused_) // the accounts could not be listed: say why
            evidence += "\r" + std::string(kAdminAccountName) + ": " + *adminRefused_;
        failure(p, "login recusado", loginRefused(kAppAccountName, accounts_), evidence);
    }

    void openBase(Step& p) {
        // Needs helper_, which the services step created; the target is the host/port of the
        // helper's attach string.
        p.target = targetOf(helper_->connection().attachString());
        try {
            helper_->getVrsDB();
        } catch (const fb::ServerNoAnswer& e) {
            return failure(p, "não abriu", noAnswerCause(e, hp_), evidenceOf(e));
        } catch (const EFDException& e) {
            // The base name from the helper goes into the Refusal; an error with no known cause
            // fails with an empty code, so writeText shows the cause without a code.
            if (auto named = namedCause(refusal(e, helper_->pDatabase())))
                return failure(p, "não abriu", std::move(*named), evidenceOf(e));
            return failure(p, "não abriu", std::string("A base não abriu: ") + e.what(),
                           "Veja o erro do servidor acima.", "", evidenceOf(e));
        }
        // The on-disk structure, its description and page size are read from the helper's
        // parameters after getVrsDB returns; ods_ feeds the client step.
        const TGetParams& g = helper_->_getParams;
        ods_ = g.GetODS;
        p.result = "ODS " + g.GetODS + " (" + g.GetDescODS + ")" +
                   (g.GetPageSize.empty() ? "" : ", página " + g.GetPageSize);
    }

    void client(Step& p) {
        // The client version the server requires comes from the server's version text and the ODS
        // read from the base.
        judgeClient(p, clientVersion_, serverVersion_,
                    serverVersionName(serverVersion_, ods_).clientRequired);
    }

    // "host/port" of the server that the connection reaches.
    std::string target() const { return hp_.host + "/" + hp_.porta; }
    // "host/port" of the server that a name handed to the client reaches.
    static std::string targetOf(const std::string& name) {
        // Parses the name as the client would, to show the same host/port form as target().
        const net::HostPort hp = serverAddress(name);
        return hp.host + "/" + hp.porta;
    }

    // The server's text and its ISC codes.
    static std::string evidenceOf(const EFDException& e) {
        // Example: a text with codes 1 and 2 gives "text\r(ISC 1, 2)"; with no codes only the
        // text. CR is the line break, as in causeText.
        std::string codes;
        for (const auto c : e.iscCodes())
            codes += (codes.empty() ? "" : ", ") + std::to_string(c);
        return std::string(e.what()) + (codes.empty() ? "" : "\r(ISC " + codes + ")");
    }

    const Settings& cfg_;
    const station::StationFields& f_;
    const Options& options_;
    Diagnosis d_;
    std::string dll_, clientVersion_, serverVersion_, ods_;
    // Null until the library step succeeds; steps that dereference it run only after that.
    const fb::ClientApi* api_ = nullptr;
    net::HostPort hp_;
    std::vector<platform::IpAddress> addresses_; // of the server's name
    std::unique_ptr<TFDScripts> helper_;
    std::optional<std::string> loginError_;
    std::string loginEvidence_;
    std::vector<std::intptr_t> loginCodes_;
    std::optional<std::vector<std::string>> accounts_; // as the administrator lists them
    std::optional<std::string> adminRefused_;          // why the administrator could not
    std::vector<PluginProbe> probes_; // the logins the server took, after a refusal
};

} // namespace

// True when any step failed; with run()'s chain that can only be the last step.
bool Diagnosis::failed() const {
    for (const auto& p : steps)
        if (p.state == Step::State::Failed)
            return true;
    return false;
}

// Major and minor as the client or server really counts them, e.g. "LI-V6.3.11.33637 Firebird 3.0"
// gives (3,0); nullopt with fewer than two numbers.
std::optional<std::pair<int, int>> numericVersion(const std::string& text) {
    const auto n = versionNumbers(text);
    if (n.size() < 2)
        return std::nullopt;
    return std::pair{n[0], n[1]};
}

// Returns "" when nothing is wrong or the client version cannot be read. First only major and
// minor are compared with the server, and this check is skipped when the server version is
// unknown. Then all numbers are compared lexicographically with the required version. Client
// {3,0,11,33637} against required "3.0.10" passes, since 11 > 10, while against "4.0" it is older.
// A required {3,0} never flags {3,0,11}, because a prefix compares as smaller.
std::string clientMismatch(const std::string& clientVersion, const std::string& serverVersionText,
                           const std::string& clientRequiredText) {
    const auto c = versionNumbers(clientVersion);
    const auto s = versionNumbers(serverVersionText);
    if (c.size() < 2)
        return {};
    if (s.size() >= 2 && std::pair{c[0], c[1]} < std::pair{s[0], s[1]})
        return "A biblioteca cliente " + clientVersion + " é mais antiga que o servidor " +
               serverVersionText + ".";
    const auto e = versionNumbers(clientRequiredText);
    if (!e.empty() && std::lexicographical_compare(c.begin(), c.end(), e.begin(), e.end()))
        return "O servidor " + serverVersionText + " pede a biblioteca cliente " +
               clientRequiredText + " ou mais nova; a indicada é " + clientVersion + ".";
    return {};
}

// A mismatch is a Warning, not a failure. Unknown versions also give a Warning, and only two
// known, matching versions give Ok. A client text that is known but unreadable as a version also
// reaches Ok.
void judgeClient(Step& p, const std::string& clientVersion, const std::string& serverVersionText,
                 const std::string& clientRequiredText) {
    const std::string cause = clientMismatch(clientVersion, serverVersionText, clientRequiredText);
    if (!cause.empty()) {
        // It connected: the base opened through it.
        p.state = Step::State::Warning;
        p.result = cause + " Conecta, mas: " + clientAdvice(serverVersionText);
        return;
    }
    if (clientVersion.empty() || serverVersionText.empty()) {
        p.state = Step::State::Warning;
        p.result = "não comparado: versão " +
                   std::string(clientVersion.empty() ? "do cliente" : "do servidor") +
                   " desconhecida";
        return;
    }
    p.state = Step::State::Ok;
    p.result = "cliente " + clientVersion + " com servidor " + serverVersionText;
}

std::string libraryVersion(const std::string& path) {
    // Returns "" when the library does not open. The full version text of isc_get_client_version
    // is preferred; otherwise "major.minor" comes from the two numeric functions, and it is ""
    // when neither is exported.
    std::string error;
    void* lib = fb::openLibrary(path, error);
    if (!lib)
        return {};
    using VersionTextFn = void (*)(char*);
    if (auto f =
            reinterpret_cast<VersionTextFn>(fb::librarySymbol(lib, "isc_get_client_version"))) {
        char buf[256] = {};
        f(buf);
        // Forces an end to the text even when the library fills the whole 256-byte buffer.
        buf[sizeof buf - 1] = '\0';
        return strutil::trim(buf);
    }
    using VersionNumberFn = int (*)();
    auto major =
        reinterpret_cast<VersionNumberFn>(fb::librarySymbol(lib, "isc_get_client_major_version"));
    auto minor =
        reinterpret_cast<VersionNumberFn>(fb::librarySymbol(lib, "isc_get_client_minor_version"));
    if (major && minor)
        return std::to_string(major()) + "." + std::to_string(minor());
    return {};
}

// Each base in options order gets a fresh Diagnoser, so nothing is carried from one base's
// diagnosis to the next.
std::vector<Diagnosis> run(const Settings& settings, const Options& options) {
    std::vector<Diagnosis> r;
    for (const Base base : options.bases)
        r.push_back(Diagnoser(settings, base, options).run());
    return r;
}

const char* stateText(Step::State state) {
    switch (state) {
    case Step::State::Ok:
        return "ok";
    case Step::State::Failed:
        return "FALHOU";
    case Step::State::NotTried:
        return "não tentado";
    case Step::State::Warning:
        return "aviso";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

namespace {
// Continuation lines of a cause start under its first line.
std::string indented(const std::string& text) {
    // Text goes through forTerminal first; only '\n' in its result gets the six-space indent,
    // aligning continuation lines under the detail lines' text.
    std::string out;
    for (const char c : strutil::forTerminal(text)) {
        out += c;
        if (c == '\n')
            out += "      ";
    }
    return out;
}
} // namespace

// Every step gets one line with its state, result and time; only Failed steps get the cause, code,
// evidence and fix below it.
void writeText(const Diagnosis& d, std::ostream& out) {
    out << "Diagnóstico " << conntest::baseLabel(d.base);
    if (!d.connection.empty())
        out << ": " << strutil::forTerminal(d.connection);
    out << "\n";
    int n = 0;
    for (const auto& p : d.steps) {
        out << "  " << ++n << ". [" << stateText(p.state) << "] " << p.title << ": "
            << strutil::forTerminal(p.result) << " (" << p.timeMs << " ms)\n";
        if (p.state == Step::State::Failed) {
            out << "     Causa" << (p.code.empty() ? "" : " (" + p.code + ")") << ": "
                << indented(p.cause) << "\n";
            if (!p.evidence.empty())
                out << "     Evidência: " << indented(p.evidence) << "\n";
            out << "     O que fazer: " << indented(p.whatToDo) << "\n";
        }
    }
    // `n` ends as the number of steps written; since run() stops at the first failure, that is the
    // failed step's number.
    out << (d.failed() ? "  Parou no passo " + std::to_string(n) + ".\n"
                       : "  Todos os passos passaram.\n");
}

// Writes each base's diagnosis in turn, in the order given.
void writeText(const std::vector<Diagnosis>& r, std::ostream& out) {
    for (const auto& d : r)
        writeText(d, out);
}

} // namespace vordex::diagnosis
