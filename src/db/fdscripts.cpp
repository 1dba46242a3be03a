/*
 * Turns a TParamsConfig into the settings of one TFDConnection and five ServiceSettings, and
 * carries the database operations built on them. setParamsConfig is the hub: it splits the
 * connection text into vServer, vPort and vDatabase, normalises the client library, copies the
 * server and credentials into every service, rewrites the connection's parameter list and reads
 * the restore page size. Version detection reads the on-disk structure over the connection and the
 * server version through an fb::Service. Account provisioning lists the users as the administrator
 * and adds the configured user when missing.
 */
#include "db/fdscripts.h"

#include "common/erp.h"
#include "db/fb/fb.h"
#include "db/textutil.h"
#include "db/versions.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/toolconfig.h"

#include <algorithm>
#include <charconv>

namespace vordex {

using db::trim;

namespace {
// `whose` is the Portuguese phrase naming the password's owner; the limit is
// fb::kMaxCredentialBytes.
std::string tooLongText(const std::string& whose) {
    return "A senha " + whose + " tem mais de " + std::to_string(fb::kMaxCredentialBytes) +
           " bytes, mais do que o Firebird aceita num login.";
}
} // namespace

// ---- Client library ---------------------------------------------------------

const std::string& defaultClientLibName() {
#ifdef _WIN32
    // A function-local static, so the returned reference stays valid for every caller.
    static const std::string name = "fbclient.dll";
#else
    static const std::string name = "libfbclient.so.2";
#endif
    return name;
}

std::string defaultClientLib() {
    const std::string beside = platform::programDir() + defaultClientLibName();
    // Not beside the program: the installed client, found by the loader's search.
    return platform::fileExists(beside) ? beside : defaultClientLibName();
}

// Traced: "" becomes the default name in the program's folder; a bare "fbclient.dll" becomes that
// name in the program's folder; a text with a slash or backslash is kept as given.
std::string normalizeClientLib(const std::string& clientLib) {
    std::string lib = clientLib;
    const std::string t = trim(lib);
    if (t.empty())
        lib = platform::programDir() + defaultClientLibName();
    else if (t.find_first_of("/\\") == std::string::npos)
        lib = platform::programDir() + t;
    // A file that does not exist falls back to the default library.
    if (!platform::fileExists(lib))
        return defaultClientLib();
    // A file named as the default library, in any folder and any case, is also replaced by
    // defaultClientLib.
    if (db::lowerAscii(trim(db::fileNamePart(lib))) == db::lowerAscii(defaultClientLibName()))
        return defaultClientLib();
    return lib;
}

std::string ServiceSettings::serviceName() const {
    // A host "srv/3050" gives "srv/3050:service_mgr".
    return tcpip ? host + ":service_mgr" : "service_mgr";
}

namespace {
// The services of a server and port as the helper keeps them: a blank server
// is the local protocol.
ServiceSettings serviceAt(const std::string& server, const std::string& port) {
    ServiceSettings s;
    // A blank server means the local protocol and an empty host; server "srv" and port " 3051 "
    // give host "srv/3051".
    s.tcpip = !trim(server).empty();
    s.host = s.tcpip ? trim(server) + "/" + trim(port) : std::string();
    return s;
}
} // namespace

std::string serviceManagerOf(const std::string& connectionText) {
    // The default host and port stand when the text is blank or has no server part (parts.split
    // false).
    std::string server = kDefaultHost;
    std::string port = kDefaultPort;
    if (!trim(connectionText).empty()) {
        const ConnectionTextParts parts = splitConnectionText(connectionText);
        if (parts.split) {
            server = parts.server;
            port = parts.port;
        }
    }
    return serviceAt(server, port).serviceName();
}

// ---- Create / Destroy -------------------------------------------------------

TFDScripts::TFDScripts() {
    // Every part must exist before setParamsConfig, which dereferences the connection, the
    // services and the queries.
    _FDConnection = std::make_unique<TFDConnection>();
    _FDScript = std::make_unique<ScriptRunner>();
    _FDPhysFBDriverLink = std::make_unique<DriverLink>();
    _FDGUIxWaitCursor = std::make_unique<WaitCursor>();
    _FDIBInfo = std::make_unique<ServiceSettings>();
    _FDIBSecurity = std::make_unique<ServiceSettings>();
    _FDQuery = std::make_unique<TFDQuery>();
    _qrConsulta = std::make_unique<TFDQuery>();
    _qrAux = std::make_unique<TFDQuery>();
    _FDMemTable = std::make_unique<std::vector<std::string>>();
    _FDIBValidate = std::make_unique<ServiceSettings>();
    _FDIBBackup = std::make_unique<ServiceSettings>();
    _FDIBRestore = std::make_unique<ServiceSettings>();

    vServer = kDefaultHost;
    vPort = kDefaultPort;
    // The default library is stored first so that setParamsConfig normalises it like any given
    // one.
    setClientLibPadrao();
    _paramsConfig.PageSize = "8192";
    _paramsConfig.DefaultCharacter = "WIN1252";
    _paramsConfig.Default_User_Name = kAdminAccountName;
    _paramsConfig.Default_Password = toolConfig().adminPassword;
    setParamsConfig();
}

TFDScripts::~TFDScripts() {
    // Fixed order of release: services and queries before the connection they use.
    _FDIBRestore.reset();
    _FDIBBackup.reset();
    _FDIBValidate.reset();
    _FDMemTable.reset();
    _qrAux.reset();
    _qrConsulta.reset();
    _FDQuery.reset();
    _FDIBSecurity.reset();
    _FDIBInfo.reset();
    _FDPhysFBDriverLink.reset();
    _FDScript.reset();
    _FDGUIxWaitCursor.reset();
    _FDConnection.reset();
}

void TFDScripts::setClientLibPadrao() {
    _paramsConfig.ClientLib = defaultClientLib();
}

// ---- Settings ---------------------------------------------------------------

void TFDScripts::applyServices() {
    // Every service gets the same server and the connection's credentials, and its database is
    // cleared.
    const ServiceSettings at = serviceAt(vServer, vPort);
    for (ServiceSettings* s : {_FDIBInfo.get(), _FDIBSecurity.get(), _FDIBValidate.get(),
                               _FDIBBackup.get(), _FDIBRestore.get()}) {
        s->tcpip = at.tcpip;
        s->host = at.host;
        s->userName = trim(_paramsConfig.User_Name);
        s->password = trim(_paramsConfig.Password);
        s->database.clear();
    }
    // The user-management service logs in as the administrator instead.
    _FDIBSecurity->userName = trim(_paramsConfig.Default_User_Name);
    _FDIBSecurity->password = trim(_paramsConfig.Default_Password);
    // Only validation, backup and restore carry the database path.
    for (ServiceSettings* s : {_FDIBValidate.get(), _FDIBBackup.get(), _FDIBRestore.get()})
        s->database = trim(vDatabase);
}

void TFDScripts::setConnectionParams(const std::string& serverPortDatabase, const std::string& user,
                                     const std::string& password, const std::string& clientLib) {
    _paramsConfig.Server_Port_Database = serverPortDatabase;
    _paramsConfig.User_Name = user;
    _paramsConfig.Password = password;
    _paramsConfig.ClientLib = clientLib;
    setParamsConfig();
}

void TFDScripts::setParamsConfig() {
    // 1. Connection text into server, port and database.
    if (!trim(_paramsConfig.Server_Port_Database).empty()) {
        const ConnectionTextParts parts = splitConnectionText(_paramsConfig.Server_Port_Database);
        if (parts.split) {
            vServer = parts.server;
            vPort = parts.port;
        }
        vDatabase = parts.database;
    }
    // 2. Client library.
    _paramsConfig.ClientLib = normalizeClientLib(_paramsConfig.ClientLib);
    // 3. Database work never changes the mouse cursor: nothing to set here.
    // 4. Services.
    applyServices();
    // 5. Connection.
    setParamsFD(false);
    // 6. Script runner.
    scriptCharset_ = trim(_paramsConfig.DefaultCharacter);
    // 7. Queries on the helper's connection.
    for (TFDQuery* q : {_FDQuery.get(), _qrConsulta.get(), _qrAux.get()}) {
        // Each call binds the three queries to the helper's one connection again.
        q->setConnection(_FDConnection.get());
        q->cachedUpdates = true;
    }
    // 8-10. Validation, backup and restore options.
    restore_.replaceDatabase = true;
    restore_.useAllSpace = true;
    restore_.verbose = true;
    // The leading "0" makes an empty PageSize parse as 0 (no page size item); "8192" becomes
    // "08192", read as 8192; "8k" or "-1" stop early, so the ptr check below raises EConvertError.
    const std::string digits = "0" + trim(_paramsConfig.PageSize);
    int pageSize = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), pageSize);
    // ec also reports a number too large for int.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        throw EConvertError("'" + digits + "' is not a valid integer value");
    restore_.pageSize = pageSize;
}

// With usaPartes the database, protocol, server and port go as separate parameters; otherwise the
// whole connection text goes as Database.
void TFDScripts::setParamsFD(bool usaPartes) {
    TFDConnection& c = *_FDConnection;
    // Closed first so that the new parameters take effect at the next open.
    c.close();
    c.loginPrompt = false;
    std::vector<std::string> p;
    p.push_back("DriverID=FB");
    p.push_back("DriverName=Firebird");
    if (usaPartes) {
        p.push_back("Database=" + trim(vDatabase));
        const std::string server = db::lowerAscii(trim(vServer));
        const bool local = server.empty() || server.find("localhost") != std::string::npos ||
                           server.find("127.0.0.1") != std::string::npos;
        p.push_back(local ? "Protocol=Local" : "Protocol=TCPIP");
        p.push_back("Server=" + trim(vServer));
        p.push_back("Port=" + trim(vPort));
    } else {
        p.push_back("Database=" + trim(_paramsConfig.Server_Port_Database));
    }
    p.push_back("User_Name=" + trim(_paramsConfig.User_Name));
    p.push_back("Password=" + trim(_paramsConfig.Password));
    p.push_back("CharacterSet=" + trim(_paramsConfig.DefaultCharacter));
    // The same character set is given for the client and the server side.
    p.push_back("ServerCharSet=" + trim(_paramsConfig.DefaultCharacter));
    p.push_back("SQLDialect=3");
    p.push_back("UseUnicode=False");
    c.setParams(std::move(p));
    c.setVendorLib(_paramsConfig.ClientLib);
    c.txOptions.autoCommit = true;
}

// ---- Connection -------------------------------------------------------------

bool TFDScripts::testCnx(bool vMsgError) {
    // Closing before opening makes each test a fresh connection.
    try {
        _FDConnection->close();
        _FDConnection->open();
        return true;
    } catch (...) {
        try {
            _FDConnection->close();
        } catch (...) {
            // The failure to open is the one that counts.
        }
        // `throw;` raises the open's failure again, never the close's.
        if (vMsgError)
            throw;
        return false;
    }
}

void TFDScripts::closeCnx() {
    _FDConnection->close();
}

// ---- Versions ---------------------------------------------------------------

namespace {
void clearVrsDB(TGetParams& g) {
    g.GetODS.clear();
    g.GetDescODS.clear();
    g.GetSiglaODS.clear();
    g.GetPageSize.clear();
    g.GetDescPageSize.clear();
}
} // namespace

std::string readVrsDB(TFDQuery& q, TGetParams& g) {
    // Cleared first so that an empty result or a failure leaves no values of an earlier database.
    clearVrsDB(g);
    q.close();
    q.setSQL("SELECT I.MON$ODS_MAJOR AS ODS_MAJOR, I.MON$ODS_MINOR AS ODS_MINOR, "
             "I.MON$PAGE_SIZE AS PAGE_SIZE FROM MON$DATABASE I");
    try {
        q.open();
    } catch (const EDatabaseError&) {
        q.close();
        // Without the monitoring columns the server is taken to be Firebird 1.5,
        // whether or not the table itself answers.
        q.setSQL("SELECT * FROM MON$DATABASE");
        // The outcome is ignored: success or failure both lead to the fixed 1.5 values below.
        try {
            q.open();
        } catch (const EDatabaseError&) {
        }
        q.close();
        g.GetODS = "10.1";
        g.GetDescODS = "FireBird 1.5";
        g.GetSiglaODS = "FB15";
        g.GetPageSize = "4096";
        g.GetDescPageSize = "Pag. 4096";
        return g.GetDescODS;
    }
    std::string result;
    try {
        // An empty result leaves every field cleared and returns "".
        if (!q.eof()) {
            // ODS major 12 and minor 0 give "12.0", the key passed to odsVersionName.
            g.GetODS = trim(q.fieldByName("ODS_MAJOR")) + "." + trim(q.fieldByName("ODS_MINOR"));
            g.GetPageSize = trim(q.fieldByName("PAGE_SIZE"));
            if (!g.GetPageSize.empty())
                g.GetDescPageSize = "Pag. " + g.GetPageSize;
            const VersionName n = odsVersionName(g.GetODS);
            g.GetDescODS = n.desc;
            g.GetSiglaODS = n.acronym;
            result = g.GetDescODS;
        }
    } catch (...) {
        // The query is closed before any failure goes on.
        q.close();
        throw;
    }
    q.close();
    return result;
}

std::string TFDScripts::getVrsDB() {
    clearVrsDB(_getParams); // a failed connection leaves none
    // testCnx(true) raises on failure, so the read runs only on an open connection.
    testCnx(true);
    return readVrsDB(*_FDQuery, _getParams);
}

std::string TFDScripts::getVrsFD() {
    TGetParams& g = _getParams;
    // Cleared first; a failed attachment or version request leaves them empty.
    g.GetFD.clear();
    g.GetDescFD.clear();
    g.GetSiglaFD.clear();
    g.GetVrsFBClientRequired.clear();
    // The credentials are taken from _paramsConfig here, so changes made since the last
    // setParamsConfig are used.
    _FDIBInfo->userName = trim(_paramsConfig.User_Name);
    _FDIBInfo->password = trim(_paramsConfig.Password);

    // The library is the connection's, set by setParamsFD from the normalised ClientLib.
    const fb::ClientApi& api = fb::loadClient(_FDConnection->vendorLib());
    fb::Service svc(api, _FDIBInfo->serviceName(), _FDIBInfo->userName, _FDIBInfo->password);
    g.GetFD = svc.serverVersion();
    // GetODS is whatever the last getVrsDB left, empty when none ran.
    const ServerVersionName n = serverVersionName(g.GetFD, g.GetODS);
    g.GetDescFD = n.desc;
    g.GetSiglaFD = n.acronym;
    g.GetVrsFBClientRequired = n.clientRequired;
    return g.GetFD;
}

// ---- Account ----------------------------------------------------------------

bool TFDScripts::verifFD_addUsrDB(std::optional<std::string>* serverVersion) {
    // The user table holds the list only during this call; it is emptied at the start and on
    // success.
    _FDMemTable->clear();
    const std::string admin = trim(_paramsConfig.Default_User_Name);
    const std::string adminPassword = trim(_paramsConfig.Default_Password);
    // Both administrator checks come before any attachment.
    if (adminPassword.empty())
        throw EArgumentException("A senha do administrador do Firebird não está configurada "
                                 "(AdminPassword em vordex.conf ou VORDEX_ADMIN_PASSWORD).");
    if (adminPassword.size() > fb::kMaxCredentialBytes)
        throw EArgumentException(tooLongText("do administrador do Firebird (AdminPassword em "
                                             "vordex.conf ou VORDEX_ADMIN_PASSWORD)"));
    // The account gets exactly what the connections send: the trimmed values.
    const std::string user = trim(_paramsConfig.User_Name);
    const std::string password = trim(_paramsConfig.Password);
    _FDIBSecurity->userName = admin;
    _FDIBSecurity->password = adminPassword;

    const fb::ClientApi& api = fb::loadClient(_FDConnection->vendorLib());
    fb::Service svc(api, _FDIBSecurity->serviceName(), admin, adminPassword);
    *_FDMemTable = svc.userNames(serverVersion);
    // An empty list returns false and adds no account.
    if (_FDMemTable->empty())
        return false;

    // Unquoted Firebird user names are stored upper-cased: compare without case.
    const std::string wanted = db::upperAscii(user);
    auto listed = [&] {
        return std::any_of(_FDMemTable->begin(), _FDMemTable->end(),
                           [&](const std::string& u) { return db::upperAscii(u) == wanted; });
    };
    // The configured user is not listed: it is created, after the same blank and length checks as
    // the administrator's password.
    if (!listed()) {
        if (password.empty())
            throw EArgumentException("A senha da conta " + user +
                                     " não está configurada: a conta não foi criada.");
        if (password.size() > fb::kMaxCredentialBytes)
            throw EArgumentException(tooLongText("da conta " + user) + " A conta não foi criada.");
        // When adding fails, the list is read again on a new service attachment; the failure is
        // raised again only if the user is still not listed.
        try {
            svc.addUser(user, password);
        } catch (const EFDException&) {
            // Created meanwhile by another station: the account exists, which is the goal.
            *_FDMemTable =
                fb::Service(api, _FDIBSecurity->serviceName(), admin, adminPassword).userNames();
            if (!listed())
                throw;
        }
    }
    _FDMemTable->clear();
    return true;
}

} // namespace vordex
