// TFDScripts: turns a settings record into a Firebird connection and the
// services set-up, and carries the database operations (connection test,
// version detection, account provisioning).
//
// Calling order: construct (defaults applied, setParamsConfig already run once)
// -> fill _paramsConfig -> setParamsConfig() -> operations -> destroy.
// Every Firebird failure raises vordex::EFDException.
#pragma once

#include "db/connection.h"
#include "db/conntext.h"
#include "db/sqlsplit.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vordex {

// Settings of one TFDScripts, filled by the caller.
struct TParamsConfig {
    std::string Server_Port_Database; // connection text: server/port:path, or a bare path
    std::string User_Name;            // connection and information/maintenance services
    std::string Password;
    std::string ClientLib;         // client library file
    std::string PageSize;          // restore page size, decimal digits
    std::string DefaultCharacter;  // connection character set
    std::string Default_User_Name; // administrator, for the user-management service
    std::string Default_Password;
};

// Versions detected by getVrsFD (first four) and getVrsDB (last five).
struct TGetParams {
    std::string GetFD;                  // server version text from the services interface
    std::string GetDescFD;              // "FireBird 2.5"
    std::string GetSiglaFD;             // "FB25"
    std::string GetVrsFBClientRequired; // client version the server requires, or ""
    std::string GetODS;                 // on-disk structure, major.minor
    std::string GetDescODS;             // "FireBird 3.0"
    std::string GetSiglaODS;            // "FB30"
    std::string GetPageSize;            // page size, digits
    std::string GetDescPageSize;        // "Pag. 8192"
};

// The on-disk structure of the database that `query`'s connection reaches,
// read on that connection (opened when needed): fills GetODS..GetDescPageSize
// and returns GetDescODS. A server without the monitoring columns is taken to be
// Firebird 1.5.
std::string readVrsDB(TFDQuery& query, TGetParams& g);

// Platform name of the client library: "fbclient.dll" on Windows,
// "libfbclient.so.2" elsewhere.
const std::string& defaultClientLibName();
// setClientLibPadrao: the client library beside the executable when there, else
// (POSIX) the system's installed client library.
std::string defaultClientLib();
// The client-library normalisation of setParamsConfig step 2.
std::string normalizeClientLib(const std::string& clientLib);

// The service manager name (ServiceSettings::serviceName) that a helper set up
// with `connectionText` attaches to.
std::string serviceManagerOf(const std::string& connectionText);

// Settings of one services component (information, user management, validation,
// backup, restore).
struct ServiceSettings {
    bool tcpip = false; // false: local protocol
    std::string host;   // "server/port" over TCP/IP, "" for the local protocol
    std::string userName;
    std::string password;
    std::string database; // validation, backup, restore
    // Service manager name handed to the client: "host:service_mgr" or "service_mgr".
    std::string serviceName() const;
};

struct RestoreSettings {
    bool replaceDatabase = true;
    bool useAllSpace = true;
    int pageSize = 0;
    bool verbose = true;
};

class TFDScripts {
public:
    // Create: defaults (vServer "localhost", vPort "3050", default client library,
    // PageSize "8192", DefaultCharacter "WIN1252", Default_User_Name "SYSDBA",
    // Default_Password = the tool's administrator password), then setParamsConfig.
    TFDScripts();
    // Destroy: releases the parts in the fixed order (restore, backup, validation,
    // user table, _qrAux, _qrConsulta, _FDQuery, user management, information,
    // driver link, script runner, wait cursor, connection).
    ~TFDScripts();
    TFDScripts(const TFDScripts&) = delete;
    TFDScripts& operator=(const TFDScripts&) = delete;

    TParamsConfig _paramsConfig;
    TGetParams _getParams;
    // Queries on the helper's connection for the caller's own use.
    std::unique_ptr<TFDQuery> _qrConsulta;
    std::unique_ptr<TFDQuery> _qrAux;

    // Applies _paramsConfig to the connection and every service. Never connects.
    // A PageSize that is not a number raises EConvertError.
    void setParamsConfig();
    // Fills the connection text, the account and the client library (an empty
    // one is the default library) into _paramsConfig and applies them.
    void setConnectionParams(const std::string& serverPortDatabase, const std::string& user,
                             const std::string& password, const std::string& clientLib);
    // Closes and opens the connection. On failure closes it, then raises again
    // (vMsgError true) or returns false. Left open on success.
    bool testCnx(bool vMsgError);
    void closeCnx();

    // Version of the database's on-disk structure (fills GetODS..GetDescPageSize);
    // returns GetDescODS.
    std::string getVrsDB();
    // Server version through the information service (fills GetFD..
    // GetVrsFBClientRequired); returns GetFD.
    std::string getVrsFD();
    // Makes sure User_Name exists on the server (user-management service, as the
    // administrator), adding it with Password when missing; an existing account is
    // never altered. False when the user list is empty. With `serverVersion`, the
    // server version text comes back from the same request as the user list.
    bool verifFD_addUsrDB(std::optional<std::string>* serverVersion = nullptr);

    // Read-only views for callers and tests.
    const std::string& pDatabase() const { return vDatabase; }
    const std::string& server() const { return vServer; }
    const std::string& port() const { return vPort; }
    TFDConnection& connection() { return *_FDConnection; }
    const TFDConnection& connection() const { return *_FDConnection; }
    const ServiceSettings& infoService() const { return *_FDIBInfo; }
    const ServiceSettings& securityService() const { return *_FDIBSecurity; }
    const ServiceSettings& validateService() const { return *_FDIBValidate; }
    const ServiceSettings& backupService() const { return *_FDIBBackup; }
    const ServiceSettings& restoreService() const { return *_FDIBRestore; }
    const RestoreSettings& restoreSettings() const { return restore_; }
    const std::string& scriptCharacterSet() const { return scriptCharset_; }

    // ---- Maintenance (maintenance.cpp) ----
    // The caller's list of text lines that progress goes to (a memo's lines);
    // never owned, only appended to.
    class LineList {
    public:
        virtual ~LineList() = default;
        virtual void Add(const std::string& line) { lines.push_back(line); }
        std::vector<std::string> lines;
    };
    // Backup of the database into a file the server writes, with verbose
    // progress. False only for a blank path; a service failure raises (its
    // messages also in pErrorBackupExec).
    bool execBackup(const std::string& pathBackupFile, bool showUserNameMsgProgress,
                    LineList* vMemoLines);
    // Restore over the database (replacing it), all space used, page size from
    // PageSize. As execBackup, with pErrorRestoreExec.
    bool execRestore(const std::string& pathBackupFile, bool showUserNameMsgProgress,
                     LineList* vMemoLines);
    // Sweep through the services manager; errors in pErrorValidateExec.
    bool execSweep(bool showUserNameMsgProgress, LineList* vMemoLines);
    // Recalculates the statistics of every user index, one progress line each.
    bool execAnalyze(bool showUserNameMsgProgress, LineList* vMemoLines);
    // Runs a script statement by statement, collecting errors in
    // pErrorScriptExec. Never raises; false when a step failed.
    bool execScripts(const std::string& _sqls, int _nroScript, bool usaTransaction, bool logLigado,
                     const std::string& logUsuarioSistema);
    // Other stations running the system's programs on the same database, one
    // "IP PROCESS" line each (at most 20, then "..."). Raises on failure.
    std::string getListaProcessosConectados();
    // Folder where the server is installed, asked as the administrator.
    std::string getCaminhoFD();
    std::string& pErrorBackupExec() { return FErrorBackupExec; }
    std::string& pErrorRestoreExec() { return FErrorRestoreExec; }
    std::string& pErrorValidateExec() { return FErrorValidateExec; }
    std::string& pErrorScriptExec() { return FErrorScriptExec; }
    int nroScriptExec() const { return FNroScriptExec; }
    // The statements of the last script run that failed: the statement's
    // number in the script (from 1; 0 for a COMMIT or ROLLBACK of the script)
    // and the server's text.
    struct ScriptFailure {
        int statement = 0;
        std::string message;
    };
    const std::vector<ScriptFailure>& scriptFailures() const { return FScriptFailures; }
    const std::string& scriptExec() const { return FScriptExec; }

private:
    void onBackupProgress(const std::string& text);
    void onBackupError(const std::exception& e);
    void onRestoreProgress(const std::string& text);
    void onRestoreError(const std::exception& e);
    void onValidateProgress(const std::string& text);
    void onValidateError(const std::exception& e);
    void onScriptError(const std::exception& e);
    void addProgress(bool showUserName, LineList* lines, const std::string& text) const;
    // Runs the commands of a script; returns the number of failed ones.
    int runScript(const std::vector<db::ScriptCommand>& commands);

    void setParamsFD(bool usaPartes);
    void setClientLibPadrao();
    void applyServices();

    struct DriverLink {};
    struct ScriptRunner {};
    struct WaitCursor {};

    std::unique_ptr<ScriptRunner> _FDScript;
    std::unique_ptr<DriverLink> _FDPhysFBDriverLink;
    std::unique_ptr<ServiceSettings> _FDIBInfo;
    std::unique_ptr<ServiceSettings> _FDIBSecurity;
    std::unique_ptr<TFDQuery> _FDQuery;
    std::unique_ptr<TFDConnection> _FDConnection;
    std::unique_ptr<std::vector<std::string>> _FDMemTable; // user names of the user list
    std::unique_ptr<WaitCursor> _FDGUIxWaitCursor;
    std::unique_ptr<ServiceSettings> _FDIBValidate;
    std::unique_ptr<ServiceSettings> _FDIBBackup;
    std::unique_ptr<ServiceSettings> _FDIBRestore;
    std::string vServer;
    std::string vPort;
    std::string vDatabase;
    int FNroScriptExec = -1;
    std::string FScriptExec;
    std::string FErrorScriptExec;
    std::vector<ScriptFailure> FScriptFailures;
    std::string FErrorValidateExec;
    std::string FErrorBackupExec;
    std::string FErrorRestoreExec;
    bool vShowUserNameMsgProgressValidate = false;
    LineList* _MemoLinesValidate = nullptr;
    bool vShowUserNameMsgProgressBackup = false;
    LineList* _MemoLinesBackup = nullptr;
    bool vShowUserNameMsgProgressRestore = false;
    LineList* _MemoLinesRestore = nullptr;
    RestoreSettings restore_;
    std::string scriptCharset_;
};

} // namespace vordex
