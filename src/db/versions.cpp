/*
 * Names Firebird versions and runs the version look-ups of the connection test. kOds turns an
 * on-disk-structure number into a name and short code; kServers is searched by name inside the
 * server's version text and also gives the client version a server needs. The parameter-list
 * overloads build a TFDScripts from the connection's Database, User_Name and Password and a chosen
 * client library, then ask it; the text overload only names a version already read; the connection
 * overload reads through a query on the caller's connection.
 */
#include "db/versions.h"

#include "db/connection.h"
#include "db/fdscripts.h"
#include "db/textutil.h"
#include "platform/platform.h"

namespace vordex {

namespace {

struct OdsRow {
    const char* ods;
    const char* desc;
    const char* acronym;
};

// Exact-match table: a minor ODS such as "12.2" finds no row here and gets the fallback of
// odsVersionName.
constexpr OdsRow kOds[] = {
    {"10.0", "FireBird 1.0", "FB10"}, {"10.1", "FireBird 1.5", "FB15"},
    {"11.0", "FireBird 2.0", "FB20"}, {"11.1", "FireBird 2.1", "FB21"},
    {"11.2", "FireBird 2.5", "FB25"}, {"12.0", "FireBird 3.0", "FB30"},
    {"13.0", "FireBird 4.0", "FB40"}, {"13.1", "FireBird 5.0", "FB50"},
};

struct ServerRow {
    const char* name;
    const char* acronym;
    const char* clientRequired;
};

// Order matters: serverVersionName takes the first row whose name appears in the text.
constexpr ServerRow kServers[] = {
    {"FireBird 1.0", "FB10", ""},
    {"FireBird 1.5", "FB15", ""},
    {"FireBird 2.0", "FB20", ""},
    {"FireBird 2.1", "FB21", ""},
    {"FireBird 2.5", "FB25", "2.5.9.27139"},
    {"FireBird 3.0", "FB30", ""},
    {"FireBird 4.0", "FB40", ""},
    {"FireBird 5.0", "FB50", "5.0.0.0"},
};

// An empty field, or a path to no existing file, falls back to the default client library name
// inside the program's folder.
std::string clientLibFromField(const std::string& edCaminhoDLL) {
    if (!edCaminhoDLL.empty() && platform::fileExists(edCaminhoDLL))
        return edCaminhoDLL;
    return platform::programDir() + defaultClientLibName();
}

void configureFromConnection(TFDScripts& s, const std::vector<std::string>& connectionParams,
                             const std::string& edCaminhoDLL) {
    TFDConnection params;
    params.setParams(connectionParams);
    s.setConnectionParams(params.param("Database"), params.param("User_Name"),
                          params.param("Password"), clientLibFromField(edCaminhoDLL));
}

} // namespace

VersionName odsVersionName(const std::string& ods) {
    for (const auto& r : kOds)
        if (ods == r.ods)
            return {r.desc, r.acronym};
    return {"FireBird OSD " + ods, ods};
}

ServerVersionName serverVersionName(const std::string& serverVersion, const std::string& ods) {
    const std::string text = db::upperAscii(serverVersion);
    for (const auto& r : kServers) {
        if (text.find(db::upperAscii(r.name)) == std::string::npos)
            continue;
        ServerVersionName n{r.name, r.acronym, r.clientRequired};
        if (std::string(r.acronym) == "FB50") {
            // The exact 5.x client build is the server's own version number.
            const auto p = serverVersion.find("5.");
            // The client build is cut from the first "5." up to the next blank: "WI-V5.0.1.1469
            // Firebird 5.0" gives "5.0.1.1469".
            if (p != std::string::npos) {
                const std::string rest = serverVersion.substr(p);
                n.clientRequired = rest.substr(0, rest.find(' '));
            }
        }
        return n;
    }
    // No row matched: name and code both become the ODS given, so a caller passing "" gets empty
    // ones.
    return {ods, ods, ""};
}

std::string VERSAO_FIREBIRD(const std::vector<std::string>& connectionParams,
                            const std::string& edCaminhoDLL) {
    TFDScripts s;
    configureFromConnection(s, connectionParams, edCaminhoDLL);
    return s.getVrsDB();
}

std::string CNX_VERSAO_FIREBIRD(const std::vector<std::string>& connectionParams,
                                const std::string& edCaminhoDLL, std::string& FsiglaCnxFireBird,
                                std::string& FvrsFBClientRequired) {
    FsiglaCnxFireBird.clear();
    FvrsFBClientRequired.clear();
    TFDScripts s;
    configureFromConnection(s, connectionParams, edCaminhoDLL);
    return CNX_VERSAO_FIREBIRD(s.getVrsFD(), FsiglaCnxFireBird, FvrsFBClientRequired);
}

std::string CNX_VERSAO_FIREBIRD(const std::string& serverVersionText,
                                std::string& FsiglaCnxFireBird, std::string& FvrsFBClientRequired) {
    // Named as a fresh helper names it: no on-disk structure read before.
    const ServerVersionName n = serverVersionName(serverVersionText, "");
    FsiglaCnxFireBird = n.acronym;
    FvrsFBClientRequired = n.clientRequired;
    return serverVersionText;
}

std::string VERSAO_FIREBIRD(TFDConnection& connection, std::string* ods) {
    TFDQuery query(&connection);
    query.cachedUpdates = true;
    TGetParams versions;
    std::string name = readVrsDB(query, versions);
    // The ODS is read from versions after readVrsDB, and copied out only when the caller gave
    // somewhere to put it.
    if (ods)
        *ods = versions.GetODS;
    return name;
}

} // namespace vordex
