/*
 * Turns a failed connection into a named cause: a stable code, an explanation and advice for the
 * technician, written in Portuguese. causeOfFailure rethrows the stored exception and dispatches
 * by its type; a database error is gathered into a Refusal with its codes, text, client version
 * and database path and handed to namedCause, which runs its checks in a fixed order and returns
 * the first that fits. When that gives a refused login or an auth-plugin cause, probeAuthPlugins
 * tries each probed plugin alone on the service manager, and authServerCause may replace the cause
 * with one about a server that takes no Srp. The other builders name network, library and login
 * failures.
 */
#include "diagnosis/causes.h"

#include "common/erp.h"
#include "common/strutil.h"
#include "conntest/conntest.h"
#include "db/conntext.h"
#include "db/fb/client.h"
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "db/provisioning.h"
#include "db/versions.h"
#include "diagnosis/diagnosis.h"
#include "errors/isccodes.h"
#include "net/probe.h"
#include "platform/platform.h"
#include "settings/toolconfig.h"

#include <algorithm>
#include <cctype>

namespace vordex::diagnosis {

namespace {

// Where the station's own Firebird settings live.
constexpr const char* kStationConf =
    "firebird.conf da estação (na pasta da biblioteca cliente indicada em DLL)";
constexpr const char* kRestartServer = "reinicie o serviço do Firebird no servidor";

bool has(const std::vector<std::intptr_t>& codes, std::intptr_t c) {
    return std::find(codes.begin(), codes.end(), c) != codes.end();
}

// A code of the answer, or (where only the text is known) a part of the
// server's own text that only that code writes.
bool shows(const Refusal& r, std::intptr_t c, std::initializer_list<const char*> texts) {
    // Codes win when present: a code list without c means no, whatever the text says; the texts
    // are searched, case ignored, only when the answer carried no codes at all.
    if (has(r.codes, c))
        return true;
    if (!r.codes.empty())
        return false;
    return std::any_of(texts.begin(), texts.end(),
                       [&](const char* t) { return strutil::containsNoCase(r.text, t); });
}

// "a base X" ("a base" when it is not known); `of` gives "da base X".
std::string baseNamed(const std::string& database, bool of = false) {
    // With "/srv/b.fdb" and of set this gives "da base /srv/b.fdb"; with no database just "da
    // base".
    return std::string(of ? "da base" : "a base") + (database.empty() ? "" : " " + database);
}

// "found 13.0, support 12.2" of the server's text: {"13.0", "12.2"}.
std::pair<std::string, std::string> odsFoundAndSupported(const std::string& text) {
    // Takes the digits and dots right after word, so "found 13.0, support 12.2" yields "13.0" and
    // "12.2"; a word not in the text yields empty.
    auto after = [&](const char* word) {
        const auto p = text.find(word);
        if (p == std::string::npos)
            return std::string();
        std::size_t b = p + std::char_traits<char>::length(word), e = b;
        while (e < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[e])) || text[e] == '.'))
            ++e;
        std::string v = text.substr(b, e - b);
        // A sentence ending right after the number, as in "support 12.2.", would otherwise leave
        // the full stop in the version.
        while (!v.empty() && v.back() == '.')
            v.pop_back();
        return v;
    };
    return {after("found "), after("support ")};
}

// The system refused the server's account (POSIX and Windows texts).
bool permissionDenied(const std::string& text) {
    return strutil::containsNoCase(text, "Permission denied") ||
           strutil::containsNoCase(text, "Access is denied");
}

// "C:\..." or "C:/...", or "\\server\share": a path only a Windows server reads.
bool windowsPath(const std::string& path) {
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    // The leading double backslash covers UNC paths; a drive letter needs a separator right after
    // the colon, so "C:base.fdb" is not taken as one.
    return drive || path.rfind("\\\\", 0) == 0;
}

// A name without a folder: the server reads it as an alias of databases.conf.
bool aliasName(const std::string& database) {
    // Any slash, backslash or colon counts as a folder or server part; an empty name is no alias.
    return !database.empty() && database.find_first_of("/\\:") == std::string::npos;
}

int odsMajor(const std::string& ods) {
    try {
        // stoi reads the leading integer, so "13.1" gives 13; text with no leading number, or one
        // out of range, gives 0.
        return std::stoi(ods);
    } catch (const std::exception&) {
        return 0;
    }
}

// What to do about a client library that is not there or is not one.
constexpr const char* kLibraryFix = "Indique em DLL (ZOLT.INI) a biblioteca cliente do Firebird "
                                    "(fbclient) da arquitetura deste programa.";

// The stable code of a client library that did not load.
const char* libraryCode(fb::LoadFailure failure) {
    // Unloadable, and any value outside the listed ones, fall to the generic unloadable code after
    // the switch.
    switch (failure) {
    case fb::LoadFailure::Missing:
        return code::kLibraryMissing;
    case fb::LoadFailure::NotFirebird:
        return code::kLibraryNotFirebird;
    case fb::LoadFailure::WrongArch:
        return code::kLibraryWrongArch;
    case fb::LoadFailure::Unloadable:
        break;
    }
    return code::kLibraryUnloadable;
}

std::string clientName(const std::string& clientVersion) {
    // "A biblioteca cliente (2.5.9)" with a version; without the parentheses when the version is
    // empty.
    return "A biblioteca cliente" + (clientVersion.empty() ? "" : " (" + clientVersion + ")");
}

// A client older than Firebird 3 meets a server that asks for what it lacks:
// encryption of the connection, or a login other than the legacy one. Decided
// from the two versions and the server's answer.
std::optional<NamedCause> oldClient(const Refusal& r) {
    // Only a client version that parses with a major below 3 qualifies; an unknown client version
    // returns nothing.
    const auto client = numericVersion(r.clientVersion);
    if (!client || client->first >= 3)
        return std::nullopt;
    const auto server = numericVersion(r.serverVersion);
    if (server && server->first < 3)
        return std::nullopt; // a server of its own generation: the answer means what it says
    // Encryption counts by the incompatibility code (or its text when there are no codes) or by
    // either of the two missing-key codes.
    const bool encryption = shows(r, isc::wirecrypt_incompatible, {"wire encryption"}) ||
                            has(r.codes, isc::miss_wirecrypt) || has(r.codes, isc::wirecrypt_key);
    const bool noCommonLogin = shows(r, isc::login_error, {"Error occurred during login"});
    const bool refused = shows(r, isc::login, {"user name and password are not defined"});
    // Any one of the three answers is enough; a server version that could not be read does not
    // stop the match, only one known to be older than 3 does.
    if (!encryption && !noCommonLogin && !refused)
        return std::nullopt;
    // The advice names the server's version through clientAdvice, then gives the server-side
    // settings that let an old client in.
    return NamedCause{
        code::kOldClient,
        clientName(r.clientVersion) + " é anterior ao Firebird 3: não faz a autenticação Srp nem " +
            "a criptografia da conexão (WireCrypt) que o servidor" +
            (r.serverVersion.empty() ? "" : " (" + r.serverVersion + ")") + " exige.",
        clientAdvice(r.serverVersion) +
            " Se a estação precisa da biblioteca antiga, o servidor tem de aceitá-la: "
            "AuthServer = Srp, Legacy_Auth e WireCrypt = Enabled no firebird.conf do servidor (" +
            kRestartServer + ")."};
}

NamedCause windowsPathCause(const Refusal& r) {
    return NamedCause{
        code::kWindowsPath,
        "O caminho da base " + r.database +
            " é um caminho do Windows (unidade e \\), e o servidor" +
            (r.serverVersion.empty() ? std::string() : " (" + r.serverVersion + ")") +
            " não é Windows: ele não acha a base por esse caminho.",
        "Indique em SO_Servidor (ZOLT.INI) o sistema do servidor (LINUX) e, no caminho da base, a "
        "pasta das bases como o servidor a vê (por exemplo /srv/zolt/)."};
}

} // namespace

std::string clientAdvice(const std::string& serverVersion) {
    // When numericVersion reads, say, major 3 and minor 0, "(Firebird 3.0)" is added; an
    // unreadable version adds nothing.
    const auto v = numericVersion(serverVersion);
    return "Use a biblioteca cliente (fbclient) da versão do servidor" +
           (v ? " (Firebird " + std::to_string(v->first) + "." + std::to_string(v->second) + ")"
              : std::string()) +
           " e indique-a em DLL (ZOLT.INI).";
}

std::optional<NamedCause> namedCause(const Refusal& r) {
    // Checked first because an old client meeting a newer server raises the same encryption and
    // login answers that the generic causes below would otherwise name; order in this function
    // decides which cause wins.
    if (auto old = oldClient(r))
        return old;
    // This check also accepts the "wire crypt" text, which the old-client test does not.
    if (shows(r, isc::wirecrypt_incompatible, {"wire encryption", "wire crypt"}) ||
        has(r.codes, isc::miss_wirecrypt) || has(r.codes, isc::wirecrypt_key))
        return NamedCause{
            code::kWireCrypt,
            "O cliente e o servidor pedem níveis de criptografia da conexão que não combinam: um "
            "lado a exige (WireCrypt = Required) e o outro a desliga (WireCrypt = Disabled).",
            std::string(
                "Acerte a linha WireCrypt dos dois lados: no firebird.conf do servidor e no ") +
                kStationConf + ". Enabled combina com Required e com Disabled; " + kRestartServer +
                " depois de mudá-lo."};
    if (shows(r, isc::login_error, {"Error occurred during login"}))
        return NamedCause{
            code::kAuthPlugin,
            "O servidor recusou o login antes de conferir a senha: o cliente e o servidor não têm "
            "um método de autenticação em comum (o servidor aceita os de AuthServer, o cliente "
            "oferece os de AuthClient).",
            std::string("Inclua na linha AuthServer do firebird.conf do servidor o método que o "
                        "cliente oferece (por exemplo AuthServer = Srp256, Srp, Legacy_Auth) e ") +
                kRestartServer + ", ou inclua o método do servidor na linha AuthClient do " +
                kStationConf + " (por exemplo AuthClient = Srp256, Srp, Legacy_Auth)."};
    if (shows(r, isc::conf_access_denied, {"not allowed by server configuration"}))
        return NamedCause{
            code::kDatabaseAccess,
            "O servidor não permite abrir " + baseNamed(r.database) +
                " por esse caminho: a linha DatabaseAccess do firebird.conf do servidor restringe "
                "as pastas das bases (None aceita só os apelidos de databases.conf), e o caminho "
                "não está nelas nem é um apelido.",
            std::string("No servidor, declare o apelido da base em databases.conf (apelido = "
                        "caminho da base) e use-o como caminho, ou inclua a pasta da base em "
                        "DatabaseAccess (DatabaseAccess = Restrict pasta, ou Full) no "
                        "firebird.conf e ") +
                kRestartServer + "."};
    if (shows(r, isc::wrong_ods, {"unsupported on-disk structure"})) {
        // For "found 13.0, support 12.2" the base needs a newer server, since 13 > 12; when the
        // base's ODS is older the advice is a backup and restore with this server instead.
        const auto [found, supported] = odsFoundAndSupported(r.text);
        const std::string baseServer = odsServerName(found);
        // The running server's own version text is preferred over a name derived from the
        // supported ODS.
        const std::string thisServer =
            r.serverVersion.empty() ? odsServerName(supported) : r.serverVersion;
        // Unparseable ODS values become 0, so two unknowns count as not newer and lead to the
        // backup-and-restore advice.
        const bool newer = odsMajor(found) > odsMajor(supported);
        return NamedCause{
            code::kOdsUnsupported,
            "A estrutura em disco " + baseNamed(r.database, true) + " é a ODS " +
                (found.empty() ? "?" : found) + " (" + baseServer + "); o servidor (" + thisServer +
                ") abre só a ODS " + (supported.empty() ? "?" : supported) + ".",
            newer ? "A base é de um Firebird mais novo que o servidor, que não abre bases de "
                    "versões futuras: atualize o servidor para o " +
                        baseServer + ", ou abra a base num servidor dessa versão."
                  : "Faça o backup (gbak -b) da base com o servidor antigo (" + baseServer +
                        ") e restaure-o (gbak -c) com o deste servidor (" + thisServer + ")."};
    }
    // A Windows path sent to a server of another system: a Linux server reads
    // "C:" as a server of its own to go through.
    if (windowsPath(r.database) && r.serverVersion.rfind("WI", 0) != 0 &&
        (shows(r, isc::unavailable, {"unavailable database"}) ||
         (!r.serverVersion.empty() && shows(r, isc::io_error, {"I/O error"}))))
        return windowsPathCause(r);
    // Checked before the I/O permission case below: a denied permission under the system-directive
    // code is named as the server's lock or temporary folders, not the base file.
    if (shows(r, isc::sys_request, {"operating system directive"}) && permissionDenied(r.text))
        return NamedCause{
            code::kServerFolders,
            "O servidor não consegue criar os seus arquivos de trava (lock) ou temporários: a "
            "conta em que o serviço do Firebird roda não pode gravar na pasta de trava "
            "(FIREBIRD_LOCK; /tmp/firebird no Linux) ou na temporária (TempDirectories do "
            "firebird.conf, ou FIREBIRD_TMP).",
            std::string("No servidor, dê à conta do serviço do Firebird (firebird, no Linux) "
                        "direito de gravar nas pastas de trava e temporária (no Linux: chown "
                        "firebird:firebird e chmod 770 na pasta), e ") +
                kRestartServer + "."};
    // A denied permission under the I/O code is named as the base file's owner or mode, which is
    // why the cause says the path is right.
    if (shows(r, isc::io_error, {"I/O error"}) && permissionDenied(r.text))
        return NamedCause{
            code::kBasePermission,
            "O servidor não tem direito de abrir " + baseNamed(r.database) +
                ": a conta em que o serviço do Firebird roda (firebird, no Linux) não pode ler e "
                "gravar o arquivo (o dono ou as permissões do arquivo ou da pasta o impedem). O "
                "caminho está certo.",
            "No servidor, dê à conta do serviço do Firebird leitura e gravação no arquivo e "
            "acesso à pasta (no Linux: chown firebird:firebird no arquivo e chmod 660; no "
            "Windows: as permissões NTFS da conta do serviço)."};
    // "Is a directory" means the path led to a folder; it shares the not-a-database code with the
    // format check below.
    if (shows(r, isc::io_error, {"I/O error"}) && strutil::containsNoCase(r.text, "Is a directory"))
        return NamedCause{
            code::kNotADatabase,
            "O caminho " + (r.database.empty() ? std::string() : r.database + " ") +
                "é uma pasta no servidor, não o arquivo de uma base.",
            "Confira o caminho da base e o ano (Ano) em ZOLT.INI: o caminho leva ao arquivo "
            ".FDB da base, dentro da pasta."};
    // The leading blank in " shutdown" keeps the text match from firing on a word that merely ends
    // in shutdown.
    if (shows(r, isc::shutdown, {" shutdown"}) || has(r.codes, isc::att_shutdown))
        return NamedCause{
            code::kShutdown,
            "A base está em shutdown (fechada para manutenção, por gfix -shut): o servidor não "
            "aceita conexões nela.",
            "Terminada a manutenção, feche antes o programa que a fechou e ainda está "
            "conectado a ela (num shutdown single, gfix -online normal falha enquanto ele estiver "
            "conectado); então o SYSDBA ou o dono da base a põe de volta no ar, no servidor: "
            "gfix -online normal " +
                (r.database.empty() ? std::string("<base>") : r.database) + " -user SYSDBA."};
    // A truncated copy shows up either as a bad format or as an I/O error with a read or
    // block-size code or the short-file text, so both routes end here.
    if (shows(r, isc::bad_db_format, {"is not a valid database"}) ||
        (shows(r, isc::io_error, {"I/O error"}) &&
         (has(r.codes, isc::io_read_err) || has(r.codes, isc::block_size) ||
          strutil::containsNoCase(r.text, "File size is less than expected"))))
        return NamedCause{
            code::kNotADatabase,
            "O arquivo " + (r.database.empty() ? std::string() : r.database + " ") +
                "existe no servidor, mas não é uma base do Firebird (ou é uma base truncada, "
                "de uma cópia interrompida).",
            "Confira o caminho da base e o ano (Ano) em ZOLT.INI; se o arquivo é mesmo a base, "
            "restaure-a do último backup (gbak -c)."};
    // A bug-check code alone is also taken as corruption.
    if (shows(r, isc::db_corrupt, {"appears corrupt"}) || has(r.codes, isc::bug_check))
        return NamedCause{
            code::kCorrupt,
            "A base " + (r.database.empty() ? std::string() : r.database + " ") +
                "está danificada: o servidor a abriu e encontrou páginas inválidas.",
            "Pare o uso da base, valide-a no servidor com gfix -v -full e restaure o último "
            "backup (gbak -c), ou recupere-a com gfix -mend seguido de backup e restauração."};
    // Any other failure to reach the file: it is not there, or the server
    // may not open it.
    if (shows(r, isc::io_error, {"I/O error"}) && aliasName(r.database))
        return NamedCause{
            code::kBaseMissing,
            "O servidor não achou a base " + r.database +
                ": um nome sem pasta é lido como um apelido (alias) de databases.conf, e o "
                "databases.conf do servidor não tem esse apelido.",
            "Declare o apelido no databases.conf do servidor (" + r.database +
                " = caminho da base), ou indique em ZOLT.INI o caminho completo da base."};
    // Reached only after the narrower I/O cases above failed to match; the message names the
    // database only when it is known.
    if (shows(r, isc::io_error, {"I/O error"}))
        return NamedCause{
            code::kBaseMissing,
            "A base não existe no servidor ou ele não consegue abri-la" +
                (r.database.empty() ? std::string() : ": " + r.database) + ".",
            "Confira o caminho da base e o ano (Ano) em ZOLT.INI: é o caminho como o servidor o "
            "vê (SO_Servidor diz o separador)."};
    // A plain login refusal with no account list at hand: loginRefused then cannot tell a wrong
    // password from a missing account.
    if (shows(r, isc::login, {"user name and password are not defined"}))
        return loginRefused(kAppAccountName, std::nullopt);
    return std::nullopt;
}

std::vector<PluginProbe> probeAuthPlugins(const fb::ClientApi& api, const std::string& serviceName,
                                          const std::string& user, const std::string& password) {
    std::vector<PluginProbe> probes;
    // Each plugin is tried alone by opening a service with just that plugin; a constructor that
    // returns means the server took it.
    for (const char* plugin : kProbedPlugins) {
        // Starts as Taken, so a probe that opens without error keeps that answer and empty text,
        // which probeEvidence shows as accepted.
        PluginProbe probe{plugin, PluginAnswer::Taken, {}};
        try {
            fb::Service s(api, serviceName, user, password, plugin);
        } catch (const fb::ServerNoAnswer& e) {
            probe.answer = PluginAnswer::Unknown;
            probe.text = e.what();
            probes.push_back(std::move(probe));
            break; // a server that stopped answering tells nothing more
        } catch (const EFDException& e) {
            // Only codes and text are known here, so shows can fall back on the server's text when
            // there are no codes.
            const Refusal r{e.iscCodes(), e.what(), {}, {}, {}};
            probe.text = e.what();
            // A login error means the plugin was refused before any password check; the
            // user/password code means the plugin worked and only the credentials failed, so it
            // stays Taken; anything else is Unknown.
            if (shows(r, isc::login_error, {"Error occurred during login"}))
                probe.answer = PluginAnswer::Refused;
            else if (!shows(r, isc::login, {"user name and password are not defined"}))
                probe.answer = PluginAnswer::Unknown;
        }
        probes.push_back(std::move(probe));
    }
    return probes;
}

std::optional<NamedCause> authServerCause(const std::vector<PluginProbe>& probes) {
    // Names a server that refuses Srp only when every probe whose plugin starts with "Srp"
    // answered Refused and at least one such probe ran; taken collects the plugins that answered
    // Taken.
    bool srpAsked = false;
    std::string taken;
    for (const auto& p : probes) {
        const bool srp = p.plugin.rfind("Srp", 0) == 0;
        // Any Srp probe that was not Refused clears the server of this cause.
        if (srp && p.answer != PluginAnswer::Refused)
            return std::nullopt; // it takes Srp, or said something else
        srpAsked = srpAsked || srp;
        if (p.answer == PluginAnswer::Taken)
            taken += (taken.empty() ? "" : ", ") + p.plugin;
    }
    if (!srpAsked)
        return std::nullopt;
    return NamedCause{
        code::kAuthPlugin,
        "O servidor não aceita o login Srp (a linha AuthServer do firebird.conf do servidor " +
            (taken.empty() ? std::string("não tem Srp256, Srp nem Legacy_Auth")
                           : "aceita só " + taken) +
            "): as contas criadas com Srp, como a conta do sistema e o SYSDBA, não entram, e o "
            "servidor as recusa como se a senha não conferisse.",
        std::string("No firebird.conf do servidor, inclua Srp na linha AuthServer (AuthServer = "
                    "Srp256, Srp, Legacy_Auth) e ") +
            kRestartServer + "."};
}

std::string probeEvidence(const std::vector<PluginProbe>& probes) {
    // One entry per probe, joined by carriage returns: "<plugin> sozinho: " followed by the
    // server's text, or "aceito" when the text is empty.
    std::string out;
    for (const auto& p : probes)
        out += (out.empty() ? "" : "\r") + p.plugin +
               " sozinho: " + (p.text.empty() ? std::string("aceito") : p.text);
    return out;
}

NamedCause loginRefused(const std::string& account,
                        const std::optional<std::vector<std::string>>& accounts) {
    const std::string password = "Confira AppPassword (vordex.conf, seção [Vordex], ou "
                                 "VORDEX_APP_PASSWORD): é a senha da conta " +
                                 account + " no servidor.";
    const std::string create = "Crie a conta com: vordex-cli check --provision (com a senha do "
                               "SYSDBA em AdminPassword).";
    // Without the service manager's account list the cause covers both a wrong password and a
    // missing account, and the creation hint's first letter is lower-cased to run on after "Se a
    // conta não existe, ".
    if (!accounts)
        return NamedCause{code::kLoginRefused,
                          "O servidor recusou o login da conta do sistema " + account +
                              ": a senha não confere ou a conta não existe no servidor.",
                          password + " Se a conta não existe, " +
                              strutil::lowerAscii(create.substr(0, 1)) + create.substr(1)};
    const std::string wanted = strutil::upperAscii(account);
    // Names compare after trimming and ASCII upper-casing, so " app " in the list matches an
    // account named "APP".
    const bool listed = std::any_of(accounts->begin(), accounts->end(), [&](const std::string& a) {
        return strutil::upperAscii(strutil::trim(a)) == wanted;
    });
    // A listed account narrows it to a wrong password; an unlisted one to a missing account.
    if (listed)
        return NamedCause{code::kWrongPassword,
                          "A conta do sistema " + account +
                              " existe no servidor, mas a senha enviada não confere.",
                          password};
    return NamedCause{code::kMissingAccount,
                      "A conta do sistema " + account +
                          " não existe no servidor: as contas que o gerenciador de serviços "
                          "lista não a têm.",
                      create};
}

NamedCause adminRefused(const std::string& admin) {
    return NamedCause{code::kAdminLogin,
                      "O servidor recusou o login do administrador " + admin +
                          " (a senha em AdminPassword não confere); a conta do sistema não foi "
                          "conferida.",
                      "Confira AdminPassword (vordex.conf, seção [Vordex], ou "
                      "VORDEX_ADMIN_PASSWORD): é a senha do " +
                          admin + " nesse servidor."};
}

NamedCause portDropped(const std::string& host, const std::string& porta,
                       std::chrono::milliseconds bound) {
    return NamedCause{code::kPortDropped,
                      "A porta " + porta + " de " + host + " não respondeu em " +
                          net::secondsText(bound) +
                          ": os pacotes são descartados no caminho (firewall) ou o servidor está "
                          "desligado ou fora da rede.",
                      "Libere a porta " + porta +
                          " no firewall do servidor e da rede, confira se o servidor está ligado "
                          "e o endereço no campo do servidor."};
}

NamedCause nameUnanswered(const std::string& host, std::chrono::milliseconds bound) {
    return NamedCause{code::kNameUnanswered, net::nameUnansweredText(host, bound),
                      "Confira o servidor de nomes (DNS) da estação, ou use o endereço IP no "
                      "campo do servidor (ZOLT.INI)."};
}

NamedCause serverSilent(const std::string& host, const std::string& porta,
                        std::chrono::milliseconds bound) {
    return NamedCause{code::kServerSilent,
                      "A porta " + porta + " de " + host +
                          " aceitou a conexão TCP, mas o servidor não respondeu como um Firebird "
                          "em " +
                          net::secondsText(bound) + ".",
                      "Confira se o programa que escuta nessa porta é o servidor Firebird "
                      "(RemoteServicePort em firebird.conf) e se ele não está travado."};
}

std::optional<NamedCause> libraryRefused(const std::string& path) {
    // A missing file is checked first, then a gds32 library; anything else is left to the loader
    // and yields nothing here.
    if (!platform::fileExists(path))
        return NamedCause{code::kLibraryMissing, "Arquivo DLL de Conexão não Encontrado: " + path,
                          kLibraryFix};
    if (conntest::isGds32(path))
        return NamedCause{code::kLibraryGds32,
                          "Arquivo DLL de Conexão Inválido (gds32.dll): " + path, kLibraryFix};
    return std::nullopt;
}

std::string missingDependency(const std::string& loaderText) {
    // glibc: "/lib/.../libstdc++.so.6: version `GLIBCXX_3.4.32' not found (required by ...)".
    const auto version = loaderText.find(": version `");
    if (version != std::string::npos) {
        // The file name is the word before ": version `": rfind from that point finds the blank
        // before it, or the text start when there is none.
        const auto start = loaderText.rfind(' ', version);
        std::string file =
            loaderText.substr(start == std::string::npos ? 0 : start + 1,
                              version - (start == std::string::npos ? 0 : start + 1));
        file = strutil::fileNamePart(file);
        // 11 is the length of ": version `", so b is the version name's first character and e its
        // closing quote; e.g. "libstdc++.so.6 (versão GLIBCXX_3.4.32)".
        const auto b = version + 11, e = loaderText.find('\'', b);
        if (e != std::string::npos && !file.empty())
            return file + " (versão " + loaderText.substr(b, e - b) + ")";
    }
    // glibc: "libfoo.so.1: cannot open shared object file: No such file or directory".
    const auto open = loaderText.find(": cannot open shared object file");
    if (open != std::string::npos) {
        const auto start = loaderText.rfind(' ', open);
        const std::string file =
            loaderText.substr(start == std::string::npos ? 0 : start + 1,
                              open - (start == std::string::npos ? 0 : start + 1));
        if (!file.empty())
            return strutil::fileNamePart(file);
    }
    // Text matching neither form yields empty, and libraryNotLoaded then gives the generic advice.
    return {};
}

NamedCause libraryNotLoaded(const fb::ClientLoadError& e, const std::string& path) {
    NamedCause named{libraryCode(e.failure()), e.reason() + ".", kLibraryFix};
    // Only an unloadable library is examined further; the other failures keep the loader's reason
    // and the library fix.
    if (e.failure() != fb::LoadFailure::Unloadable)
        return named;
    std::string dependency = missingDependency(e.evidence());
    if (dependency == strutil::fileNamePart(path))
        dependency.clear(); // the loader's text is about the library itself
    if (dependency.empty()) {
        named.whatToDo = "Confira, no texto do sistema acima, o que falta para carregar a "
                         "biblioteca; indique em DLL (ZOLT.INI) uma biblioteca cliente do "
                         "Firebird que este computador carregue.";
        return named;
    }
    // A dependency with a version part was found but too old; one without was not found at all,
    // and the cause then ends without the older-install note.
    named.cause =
        "A biblioteca cliente " + path + " precisa de " + dependency +
        ", que este computador não tem" +
        (dependency.find("(versão") != std::string::npos ? " (a instalada é mais antiga)." : ".");
    named.whatToDo = "Instale " + dependency +
                     " (no Windows, o runtime do C++ que acompanha a biblioteca cliente, na pasta "
                     "dela; no Linux, o pacote que o traz), ou indique em DLL (ZOLT.INI) uma "
                     "biblioteca cliente feita para este sistema.";
    return named;
}

NamedCause notFirebird(const std::string& host, const std::string& porta) {
    return NamedCause{code::kNotFirebird,
                      "O programa que escuta na porta " + porta + " de " + host +
                          " não é um servidor Firebird: aceitou a conexão e respondeu outra "
                          "coisa (um servidor web, por exemplo).",
                      "Confira a porta no campo do servidor (host/porta) e a porta do Firebird "
                      "no servidor (RemoteServicePort em firebird.conf, 3050 por padrão)."};
}

std::optional<NamedCause> causeOfFailure(std::exception_ptr failure, const std::string& connection,
                                         const std::string& clientLibrary) {
    if (!failure)
        return std::nullopt;
    // Parsed before rethrowing so the no-answer and not-Firebird causes can name the host and
    // port.
    const net::HostPort hp = serverAddress(connection);
    try {
        // The catch clauses are tried in order; any other exception type falls to the last one and
        // yields nothing.
        std::rethrow_exception(failure);
    } catch (const AdminLoginRefused&) {
        return adminRefused(kAdminAccountName);
    } catch (const fb::ClientLoadError& e) {
        return libraryNotLoaded(e, clientLibrary);
    } catch (const fb::ServerNoAnswer& e) {
        return noAnswerCause(e, hp);
    } catch (const EFDException& e) {
        Refusal r;
        r.codes = e.iscCodes();
        r.text = e.what();
        // The client library's version feeds the old-client check; the database part of the
        // connection text feeds every path-related message.
        r.clientVersion = libraryVersion(clientLibrary);
        r.database = splitConnectionText(connection).database;
        auto named = namedCause(r);
        // A refused login: a server that takes no Srp is named as such.
        if (named && (named->code == code::kLoginRefused || named->code == code::kAuthPlugin)) {
            // A failed probe, such as a library that will not load, is swallowed and the first
            // named cause stands.
            try {
                const auto probes =
                    probeAuthPlugins(fb::loadClient(clientLibrary), serviceManagerOf(connection),
                                     kAppAccountName, toolConfig().appPassword);
                // The probes run only after a login-type cause is already named, as a second round
                // of requests to the service manager.
                if (auto server = authServerCause(probes))
                    return server;
            } catch (const std::exception&) {
            }
        }
        if (named)
            return named;
        // Only reached when namedCause found nothing: a rejection by the remote interface is named
        // as another program on the port.
        if (shows(r, isc::connect_reject, {"connection rejected by remote interface"}))
            return notFirebird(hp.host, hp.porta);
    } catch (...) {
    }
    return std::nullopt;
}

std::string causeText(const NamedCause& cause) {
    // The parts are joined with a carriage return, the same separator the probe evidence uses.
    return "Causa (" + cause.code + "): " + cause.cause + "\rO que fazer: " + cause.whatToDo;
}

NamedCause noAnswerCause(const fb::ServerNoAnswer& e, const net::HostPort& server) {
    // Each cause is reported with the client's connect timeout; Server, and any value outside the
    // listed ones, become the silent-server cause.
    switch (e.where()) {
    case fb::ServerNoAnswer::Where::Name:
        return nameUnanswered(server.host, fb::kConnectTimeout);
    case fb::ServerNoAnswer::Where::Port:
        return portDropped(server.host, server.porta, fb::kConnectTimeout);
    case fb::ServerNoAnswer::Where::Server:
        break;
    }
    return serverSilent(server.host, server.porta, fb::kConnectTimeout);
}

std::string odsServerName(const std::string& ods) {
    if (ods.empty())
        return "versão desconhecida";
    // A minor version of the table's own ("12.2") is named by its major one.
    for (const std::string& o : {ods, std::to_string(odsMajor(ods)) + ".0"}) {
        const VersionName n = odsVersionName(o);
        if (n.acronym != o)
            return n.desc;
    }
    // Neither form is in the table, e.g. "99.0", so the bare ODS is shown.
    return "ODS " + ods;
}

} // namespace vordex::diagnosis
