// Named causes of a server that answers and refuses: the server's error (its
// ISC codes, or only its text where the codes are not at hand) read as one
// cause with a stable code, the cause and its fix in Portuguese.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vordex::fb {
struct ClientApi;
class ClientLoadError;
class ServerNoAnswer;
} // namespace vordex::fb
namespace vordex::net {
struct HostPort;
}

namespace vordex::diagnosis {

// Stable codes of the causes, for scripts.
namespace code {
inline constexpr const char* kSettings = "settings";
inline constexpr const char* kLibraryMissing = "library_missing";
inline constexpr const char* kLibraryGds32 = "library_gds32";
inline constexpr const char* kLibraryNotFirebird = "library_not_firebird";
inline constexpr const char* kLibraryWrongArch = "library_wrong_arch";
inline constexpr const char* kLibraryUnloadable = "library_unloadable";
inline constexpr const char* kPortInvalid = "port_invalid";
inline constexpr const char* kNameUnknown = "name_unknown";
inline constexpr const char* kNameUnanswered = "name_unanswered";
inline constexpr const char* kPortRefused = "port_refused";
inline constexpr const char* kPortDropped = "port_dropped";
inline constexpr const char* kServerSilent = "server_silent";
inline constexpr const char* kNotFirebird = "not_firebird";
inline constexpr const char* kAuthPlugin = "auth_plugin";
inline constexpr const char* kWireCrypt = "wire_crypt";
inline constexpr const char* kOldClient = "old_client";
inline constexpr const char* kWrongPassword = "wrong_password";
inline constexpr const char* kMissingAccount = "missing_account";
inline constexpr const char* kLoginRefused = "login_refused";
inline constexpr const char* kAdminLogin = "admin_login";
inline constexpr const char* kDatabaseAccess = "database_access";
inline constexpr const char* kOdsUnsupported = "ods_unsupported";
inline constexpr const char* kShutdown = "shutdown";
inline constexpr const char* kNotADatabase = "not_a_database";
inline constexpr const char* kCorrupt = "corrupt";
inline constexpr const char* kBaseMissing = "base_missing";
inline constexpr const char* kBasePermission = "base_permission";
inline constexpr const char* kServerFolders = "server_folders";
inline constexpr const char* kWindowsPath = "windows_path";
} // namespace code

struct NamedCause {
    std::string code;
    std::string cause;
    std::string whatToDo;
};

// What the server answered, and what is known around it.
struct Refusal {
    std::vector<std::intptr_t> codes; // ISC codes; empty when only the text is known
    std::string text;                 // the server's text
    std::string clientVersion;        // "LI-V6.3.11.33637 Firebird 3.0"; "" when unknown
    std::string serverVersion;        // "LI-V3.0.11.33637 Firebird 3.0"; "" when unknown
    std::string database;             // the base as the server was asked for it; "" for none
};

// The cause of a refusal, or nullopt when the answer names none of the known
// ones. A client older than Firebird 3 is named where the answer is one that
// such a client gets from a newer server (no common login, encryption asked).
std::optional<NamedCause> namedCause(const Refusal& r);

// How a server answered a login that offered one method alone.
enum class PluginAnswer {
    Taken,   // it took the method (the login went on, or was refused for its password)
    Refused, // no method in common ("Error occurred during login")
    Unknown  // another answer, or none
};
struct PluginProbe {
    std::string plugin;
    PluginAnswer answer = PluginAnswer::Unknown;
    std::string text; // the server's text, "" when it took the login
};

// The login methods a station may offer, each tried alone by probeAuthPlugins.
inline constexpr const char* kProbedPlugins[] = {"Srp256", "Srp", "Legacy_Auth"};

// Offers the login of `user` to the services manager `serviceName` once per
// method of kProbedPlugins, each alone (each attachment bounded as any).
std::vector<PluginProbe> probeAuthPlugins(const fb::ClientApi& api, const std::string& serviceName,
                                          const std::string& user, const std::string& password);

// A refused login told from what the server took: a server that takes none of
// the Srp methods (AuthServer = Legacy_Auth, say) refuses the accounts made
// with Srp as if their passwords were wrong. nullopt when it takes Srp or the
// answers tell nothing.
std::optional<NamedCause> authServerCause(const std::vector<PluginProbe>& probes);
// The answers, one line per method, as evidence.
std::string probeEvidence(const std::vector<PluginProbe>& probes);

// The refusal of the system's account told apart with the accounts that the
// services list (`accounts`, read as the administrator): wrong password when
// the account is there, missing account when it is not, and, with no list,
// a refusal that names both.
NamedCause loginRefused(const std::string& account,
                        const std::optional<std::vector<std::string>>& accounts);

// The administrator's own login refused (making the system's account, or
// listing the accounts).
NamedCause adminRefused(const std::string& admin);

// Network causes, named alike by the diagnosis and by the check: the port of
// HOST that did not answer within `bound` (packets dropped by a firewall, or a
// host that is down), a name that the name server did not resolve in time, and
// a server that took the connection and never answered.
NamedCause portDropped(const std::string& host, const std::string& porta,
                       std::chrono::milliseconds bound);
NamedCause nameUnanswered(const std::string& host, std::chrono::milliseconds bound);
NamedCause serverSilent(const std::string& host, const std::string& porta,
                        std::chrono::milliseconds bound);
// Which of those a connection to `server` that went unanswered within the
// client's connect bound meets.
NamedCause noAnswerCause(const fb::ServerNoAnswer& e, const net::HostPort& server);

// The client library that DLL names (`path`), checked before it is loaded:
// missing, or the old InterBase client (gds32.dll); nullopt when it may be
// loaded. The Test, the check and the diagnosis refuse it alike.
std::optional<NamedCause> libraryRefused(const std::string& path);
// A client library that did not load, told apart by the file and the loader;
// a dependency that the loader could not find or that is too old is named.
NamedCause libraryNotLoaded(const fb::ClientLoadError& e, const std::string& path);
// The dependency that a loader's text names as missing or too old
// ("libstdc++.so.6 (versão GLIBCXX_3.4.32)"); "" when it names none.
std::string missingDependency(const std::string& loaderText);

// A program on the port that is not a Firebird server: it took the connection
// and answered something else (a web server, for example).
NamedCause notFirebird(const std::string& host, const std::string& porta);

// The cause that a failed check or Test run names, from the exception it ended
// with, named as the diagnosis names it; nullopt when none is known.
// `connection` is the connection text tried, `clientLibrary` the DLL field.
std::optional<NamedCause> causeOfFailure(std::exception_ptr failure, const std::string& connection,
                                         const std::string& clientLibrary);

// The cause and its fix as lines under the server's text (CR line breaks):
// "Causa (code): ...", "O que fazer: ...".
std::string causeText(const NamedCause& cause);

// What to do about a client library that does not serve the server.
std::string clientAdvice(const std::string& serverVersion);

// Firebird name of an on-disk structure ("13.0" -> "Firebird 4.0"), or "ODS 13.0"
// when it is not in the table.
std::string odsServerName(const std::string& ods);

} // namespace vordex::diagnosis
