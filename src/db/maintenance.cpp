// Maintenance operations of TFDScripts: backup, restore, sweep, index
// statistics through the services manager; scripts; the list of connected
// stations; the server's folder.
#include "db/boundsql.h"
#include "db/fb/charset.h"
#include "db/fb/fb.h"
#include "db/fb/maintsvc.h"
#include "db/fdscripts.h"
#include "db/logdb.h"
#include "db/restorecheck.h"
#include "db/sqlsplit.h"
#include "db/textutil.h"
#include "errors/exceptions.h"
#include "settings/location.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace vordex {

using db::trim;

namespace {

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// Appends a message to an error text, one carriage return between messages.
void collectError(std::string& errors, const std::exception& e) {
    const std::string message = e.what();
    if (trim(message).empty())
        return;
    if (!trim(errors).empty())
        errors += '\r';
    errors += message;
}

// How long the drop of the check base waits for the server's own attachment
// to it to end, and how often it tries meanwhile.
constexpr std::chrono::seconds kCheckBaseDropWait{5};
constexpr std::chrono::milliseconds kCheckBaseDropRetry{100};

// Makes sure, before the base is touched, that `file` is a whole backup: a
// file that this machine reads under the server's name must begin as a backup;
// then the server reads the whole file into a new base beside the target,
// without its rows, and gbak must say that it finished. That base is dropped
// again; a failure to drop it goes to `onError`.
void checkBackupFile(const std::string& clientLib, const ServiceSettings& s,
                     const std::string& file, fb::RestoreOptions o,
                     const std::function<void(const std::string&)>& onLine,
                     const std::function<void(const std::exception&)>& onError) {
    if (db::serverIsThisMachine(s)) {
        if (const auto start = db::readFileStart(file, db::kBackupHeaderBytes)) {
            switch (db::backupStart(*start)) {
            case db::BackupStart::Backup:
                break;
            case db::BackupStart::Cut:
                throw EFDException(db::backupIncompleteMessage(file));
            case db::BackupStart::Foreign:
                throw EFDException(db::notABackupMessage(file));
            }
        }
    }
    o.replace = false; // a new base, never one that exists
    o.metadataOnly = true;
    const std::string checkBase = db::checkBaseName(s.database);
    db::RestoreOutcome outcome;
    // Only a base that this run created is dropped. A restore that failed
    // leaves it shut down, and the server's own attachment to it may linger a
    // moment after the service reported the failure (the server then refuses
    // the drop: the base is shut down, in use, or, on Firebird 4, its file is
    // still being closed): the drop is tried again within a bound.
    auto drop = [&] {
        if (!outcome.created)
            return;
        const auto giveUp = std::chrono::steady_clock::now() + kCheckBaseDropWait;
        for (;;) {
            try {
                fb::dropDatabase(fb::loadClient(clientLib), db::attachNameOf(s, checkBase),
                                 s.userName, s.password);
                return;
            } catch (const std::exception& e) {
                if (std::chrono::steady_clock::now() >= giveUp) {
                    onError(e);
                    return;
                }
            }
            std::this_thread::sleep_for(kCheckBaseDropRetry);
        }
    };
    try {
        db::runRestore(clientLib, s, file, checkBase, o, onLine, outcome);
    } catch (const EFDException& e) {
        drop();
        throw EFDException(db::backupNotCheckedMessage(file) + "\r" + e.message(), e.iscCodes(),
                           e.sqlCode(), e.sqlState());
    } catch (...) {
        drop();
        throw;
    }
    drop();
    if (!outcome.finished)
        throw EFDException(db::backupIncompleteMessage(file));
}

// A failed DROP of something that is not there is no error of the script.
// Comments before the statement do not count.
bool isDropOfMissingObject(const std::string& statement, const std::exception& e) {
    if (db::firstWord(statement) != "DROP")
        return false;
    const std::string message = e.what();
    return message.find("does not exist") != std::string::npos ||
           message.find("not found") != std::string::npos;
}

} // namespace

// ---- Progress and errors ----------------------------------------------------

void TFDScripts::addProgress(bool showUserName, LineList* lines, const std::string& text) const {
    if (!lines || trim(text).empty())
        return;
    std::string line = trim(text);
    if (!showUserName) {
        replaceAll(line, trim(_paramsConfig.User_Name), "*****");
        replaceAll(line, trim(_paramsConfig.Default_User_Name), "*****");
    }
    lines->Add(line);
}

void TFDScripts::onBackupProgress(const std::string& text) {
    addProgress(vShowUserNameMsgProgressBackup, _MemoLinesBackup, text);
}
void TFDScripts::onRestoreProgress(const std::string& text) {
    addProgress(vShowUserNameMsgProgressRestore, _MemoLinesRestore, text);
}
void TFDScripts::onValidateProgress(const std::string& text) {
    addProgress(vShowUserNameMsgProgressValidate, _MemoLinesValidate, text);
}
void TFDScripts::onBackupError(const std::exception& e) {
    collectError(FErrorBackupExec, e);
}
void TFDScripts::onRestoreError(const std::exception& e) {
    collectError(FErrorRestoreExec, e);
}
void TFDScripts::onValidateError(const std::exception& e) {
    collectError(FErrorValidateExec, e);
}
void TFDScripts::onScriptError(const std::exception& e) {
    collectError(FErrorScriptExec, e);
}

// ---- Services ---------------------------------------------------------------

bool TFDScripts::execBackup(const std::string& pathBackupFile, bool showUserNameMsgProgress,
                            LineList* vMemoLines) {
    FErrorBackupExec.clear();
    if (trim(pathBackupFile).empty())
        return false;
    vShowUserNameMsgProgressBackup = showUserNameMsgProgress;
    _MemoLinesBackup = vMemoLines;
    const ServiceSettings& s = *_FDIBBackup;
    try {
        db::runServiceAction(_FDConnection->vendorLib(), s,
                             fb::backupSpb(s.database, trim(pathBackupFile), true),
                             [this](const std::string& line) { onBackupProgress(line); });
    } catch (const std::exception& e) {
        onBackupError(e);
        throw;
    }
    _MemoLinesBackup = nullptr;
    return true;
}

bool TFDScripts::execRestore(const std::string& pathBackupFile, bool showUserNameMsgProgress,
                             LineList* vMemoLines) {
    FErrorRestoreExec.clear();
    if (trim(pathBackupFile).empty())
        return false;
    vShowUserNameMsgProgressRestore = showUserNameMsgProgress;
    _MemoLinesRestore = vMemoLines;
    const ServiceSettings& s = *_FDIBRestore;
    const std::string file = trim(pathBackupFile);
    const std::string& clientLib = _FDConnection->vendorLib();
    fb::RestoreOptions o;
    o.replace = restore_.replaceDatabase;
    o.useAllSpace = restore_.useAllSpace;
    o.pageSize = restore_.pageSize;
    o.verbose = true; // the end of a restore is read from its verbose output
    const auto onLine = [this](const std::string& line) { onRestoreProgress(line); };
    try {
        checkBackupFile(clientLib, s, file, o, onLine,
                        [this](const std::exception& e) { onRestoreError(e); });
        // The service may end without a word where gbak stopped early.
        db::RestoreOutcome outcome;
        db::runRestore(clientLib, s, file, s.database, o, onLine, outcome);
        if (!outcome.finished)
            throw EFDException(db::restoreUnfinishedMessage(file));
        // gbak may go on to its end after an error that spoiled the base.
        if (!outcome.failure.empty())
            throw EFDException(outcome.failure + "\r" + db::restoreUnfinishedMessage(file));
    } catch (const std::exception& e) {
        onRestoreError(e);
        throw;
    }
    _MemoLinesRestore = nullptr;
    return true;
}

bool TFDScripts::execSweep(bool showUserNameMsgProgress, LineList* vMemoLines) {
    FErrorValidateExec.clear();
    vShowUserNameMsgProgressValidate = showUserNameMsgProgress;
    _MemoLinesValidate = vMemoLines;
    const ServiceSettings& s = *_FDIBValidate;
    try {
        db::runServiceAction(_FDConnection->vendorLib(), s, fb::sweepSpb(s.database),
                             [this](const std::string& line) { onValidateProgress(line); });
    } catch (const std::exception& e) {
        onValidateError(e);
        throw;
    }
    _MemoLinesValidate = nullptr;
    return true;
}

bool TFDScripts::execAnalyze(bool showUserNameMsgProgress, LineList* vMemoLines) {
    FErrorValidateExec.clear();
    vShowUserNameMsgProgressValidate = showUserNameMsgProgress;
    _MemoLinesValidate = vMemoLines;
    const ServiceSettings& s = *_FDIBValidate;
    try {
        // Its own attachment to the validated database, as the validation user.
        // In UTF8, whatever the base's own set: every index name reads back
        // whole and goes back to the server exactly as stored.
        TFDConnection c;
        c.setParams({"DriverID=FB", "Database=" + db::attachNameOf(s, s.database),
                     "User_Name=" + s.userName, "Password=" + s.password, "CharacterSet=UTF8",
                     "SQLDialect=3"});
        c.setVendorLib(_FDConnection->vendorLib());
        TFDQuery q(&c);
        q.setSQL("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME NOT LIKE 'RDB$%'");
        q.open();
        // The column's padding is gone; leading blanks belong to the name.
        std::vector<std::string> names;
        for (; !q.eof(); q.next())
            names.push_back(q.fieldByName("RDB$INDEX_NAME"));
        q.close();
        // Statistics of a large index take the server a while, in silence (the
        // bound may outlive the attachment).
        const fb::Attachment::LongWork longWork(c.attachment());
        for (const std::string& name : names) {
            std::string quoted = name;
            replaceAll(quoted, "\"", "\"\"");
            c.execSQL("SET STATISTICS INDEX \"" + quoted + "\"");
            onValidateProgress("Processed index [" + name + "]");
        }
        c.close();
    } catch (const std::exception& e) {
        onValidateError(e);
        throw;
    }
    _MemoLinesValidate = nullptr;
    return true;
}

// ---- Scripts ----------------------------------------------------------------

int TFDScripts::runScript(const std::vector<db::ScriptCommand>& commands) {
    TFDConnection& c = *_FDConnection;
    int errors = 0;
    int statement = 0;
    for (const db::ScriptCommand& cmd : commands) {
        if (cmd.kind == db::ScriptCommand::Kind::Sql)
            ++statement;
        try {
            // A script's statement (an index built, a table altered) and its
            // commit may keep the server busy, in silence, for a while.
            std::optional<fb::Attachment::LongWork> longWork;
            if (cmd.kind == db::ScriptCommand::Kind::Sql ||
                (c.connected() && (cmd.kind == db::ScriptCommand::Kind::Commit ||
                                   cmd.kind == db::ScriptCommand::Kind::Rollback)))
                longWork.emplace(c.attachment());
            switch (cmd.kind) {
            case db::ScriptCommand::Kind::Sql:
                c.execSQL(cmd.text);
                break;
            case db::ScriptCommand::Kind::Commit:
                c.commit();
                break;
            case db::ScriptCommand::Kind::Rollback:
                c.rollback();
                break;
            case db::ScriptCommand::Kind::SetTerm:
            case db::ScriptCommand::Kind::Ignored:
                break;
            }
        } catch (const std::exception& e) {
            if (cmd.kind == db::ScriptCommand::Kind::Sql && isDropOfMissingObject(cmd.text, e))
                continue;
            onScriptError(e);
            FScriptFailures.push_back(
                {cmd.kind == db::ScriptCommand::Kind::Sql ? statement : 0, e.what()});
            ++errors;
        }
    }
    return errors;
}

bool TFDScripts::execScripts(const std::string& _sqls, int _nroScript, bool usaTransaction,
                             bool logLigado, const std::string& logUsuarioSistema) {
    if (trim(_sqls).empty())
        return true;
    TFDConnection& c = *_FDConnection;
    try {
        FNroScriptExec = _nroScript;
        FScriptExec = _sqls;
        FErrorScriptExec.clear();
        FScriptFailures.clear();
        // No macros here: "!" and "&" reach the database as written.
        const std::string script = _sqls;
        // Text that the connection cannot take stops the run before anything
        // runs: nothing of the script is stored, not even without a transaction.
        const std::string charset = db::upperAscii(trim(_paramsConfig.DefaultCharacter));
        fb::toConnectionText(charset, script, "do script");
        if (!trim(logUsuarioSistema).empty())
            fb::toConnectionText(charset, logUsuarioSistema, "do nome do usuário");
        setParamsFD(true);
        // One attempt to reach the server: the optional log steps below would
        // each try again, and wait again, on a server that does not answer.
        c.open();
        // The whole script is read first, then run. Its own COMMIT, as the
        // runner reads it, ends its transactions: no auto-commit then.
        const std::vector<db::ScriptCommand> commands = db::splitScript(script);
        if (std::any_of(commands.begin(), commands.end(), [](const db::ScriptCommand& cmd) {
                return cmd.kind == db::ScriptCommand::Kind::Commit;
            }))
            c.txOptions.autoCommit = false;
        if (!trim(logUsuarioSistema).empty()) {
            try {
                TLogDB::GetInstance(&c)->iniciaLog()->logNomeUsuarioZOLT(logUsuarioSistema);
            } catch (...) {
                // The session log is optional for a script run.
            }
        }
        if (!logLigado) {
            try {
                TLogDB::GetInstance(&c)->logDesligado();
            } catch (...) {
                // As above.
            }
        }
        if (usaTransaction && !c.inTransaction())
            c.startTransaction();
        const int errors = runScript(commands);
        if (usaTransaction && c.inTransaction()) {
            if (errors > 0)
                throw Exception("Erro script " + std::to_string(FNroScriptExec));
            c.commit();
        }
        setParamsFD(false);
        return true;
    } catch (const std::exception& e) {
        collectError(FErrorScriptExec, e);
    } catch (...) {
        collectError(FErrorScriptExec, Exception("Erro script " + std::to_string(FNroScriptExec)));
    }
    if (usaTransaction && c.inTransaction()) {
        try {
            c.rollback();
        } catch (const std::exception& e) {
            collectError(FErrorScriptExec, e);
        }
    }
    return false;
}

// ---- Connected stations and server folder ------------------------------------

std::string TFDScripts::getListaProcessosConectados() {
    std::string result;
    testCnx(true);
    // Other attachments, not from this station's own address, of the system's
    // main program, the maker's script tool or this tool. The NOT covers the
    // address test alone. This tool's name travels as a parameter, never inside
    // the SQL text.
    const std::string filter =
        "((UPPER(A.MON$REMOTE_PROCESS) LIKE UPPER('%ZOLT8.EXE%')) OR "
        "(UPPER(A.MON$REMOTE_PROCESS) LIKE UPPER('%TRELVIX.EXE%')) OR "
        "(UPPER(A.MON$REMOTE_PROCESS) LIKE UPPER('%' || CAST(:NOMEEXE AS VARCHAR(1024)) || "
        "'%')))";
    const std::string select =
        "SELECT FIRST 20 DISTINCT TRIM(SUBSTRING(COALESCE(A.MON$REMOTE_ADDRESS, '') FROM 1 FOR "
        "POSITION('/', (COALESCE(A.MON$REMOTE_ADDRESS, '') || '/')))) AS IP, "
        "COALESCE(A.MON$REMOTE_PROCESS, '') AS PROCESSO FROM MON$ATTACHMENTS A WHERE "
        "A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND (NOT ((TRIM(SUBSTRING(COALESCE("
        "A.MON$REMOTE_ADDRESS, '') FROM 1 FOR POSITION('/', (COALESCE(A.MON$REMOTE_ADDRESS, '') "
        "|| '/')))) =            (SELECT FIRST 1 TRIM(SUBSTRING(COALESCE(X.MON$REMOTE_ADDRESS, "
        "'') FROM 1 FOR POSITION('/', (COALESCE(X.MON$REMOTE_ADDRESS, '') || '/'))))          "
        "   FROM MON$ATTACHMENTS X             WHERE X.MON$ATTACHMENT_ID = "
        "CURRENT_CONNECTION)))           AND           ";
    _FDQuery->close();
    try {
        const db::SqlRows rows =
            db::runWithParams(*_FDConnection, select + filter + ") " + "ORDER BY 2, 1", {"NOMEEXE"},
                              {trim(getNomeExe())});
        for (std::size_t r = 0; r < rows.rows.size(); ++r)
            result +=
                trim(trim(rows.value(r, "IP")) + " " + trim(rows.value(r, "PROCESSO"))) + "\r";
        if (rows.rows.size() == 20)
            result += "...";
    } catch (...) {
        _FDQuery->close();
        throw;
    }
    _FDQuery->close();
    return result;
}

std::string TFDScripts::getCaminhoFD() {
    _FDIBInfo->userName = trim(_paramsConfig.Default_User_Name);
    _FDIBInfo->password = trim(_paramsConfig.Default_Password);
    const fb::ClientApi& api = fb::loadClient(_FDConnection->vendorLib());
    fb::Service svc(api, _FDIBInfo->serviceName(), _FDIBInfo->userName, _FDIBInfo->password);
    return svc.serverRootPath();
}

} // namespace vordex
