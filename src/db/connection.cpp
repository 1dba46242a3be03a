/*
 * Implements the column rule flags, the connection and the query. The flags are read once from the
 * command line into process-wide state that every later query open reads. TFDConnection attaches
 * lazily and owns at most one transaction; trAuto_ records whether a statement started it, so that
 * statementDone ends only those. TFDQuery fetches every row in open, before the automatic
 * transaction ends, and then serves fields from that copy.
 */
#include "db/connection.h"

#include "common/strutil.h"

#include "db/fb/charset.h"
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "errors/exceptions.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace vordex {

namespace {

using strutil::upperAscii;

std::atomic<bool> gFlagsRead{false};
ColumnRuleFlags gFlags;

} // namespace

// ---- Column rule ------------------------------------------------------------

ColumnRuleFlags columnRuleFlagsFromArgs(const std::vector<std::string>& args) {
    ColumnRuleFlags f;
    f.design = args.size() > 1 && args[1] == "design";
    f.ignorePk = args.size() > 2 && args[2] == "ignorapk";
    return f;
}

void readColumnRuleArgs(int argc, const char* const* argv) {
    // exchange returns the previous value, so only the first call reaches the assignment below.
    if (gFlagsRead.exchange(true))
        return;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    gFlags = columnRuleFlagsFromArgs(args);
}

ColumnRuleFlags columnRuleFlags() {
    return gFlags;
}

bool columnRulesApply(ColumnRuleFlags flags) {
    // No flags, or ignorapk alone, means the rule applies; design alone means it does not; design
    // with ignorapk means it applies.
    return !(flags.design && !flags.ignorePk);
}

bool isKeyLikeColumn(const std::string& name) {
    return upperAscii(name).starts_with("PK_");
}

bool isDbColumn(const std::string& name) {
    return upperAscii(name) == "DB";
}

bool columnRelaxesRequired(const std::string& name, ColumnRuleFlags flags) {
    // For example, with no flags both PK_CLIENTE and db relax; with design alone no column does.
    return columnRulesApply(flags) && (isKeyLikeColumn(name) || isDbColumn(name));
}

// ---- Connection -------------------------------------------------------------

TFDConnection::TFDConnection() = default;

TFDConnection::~TFDConnection() {
    try {
        close();
    } catch (...) {
        // A failed commit or detach while destroying has nobody to report to.
    }
}

std::string TFDConnection::param(const std::string& name) const {
    for (const auto& line : params_) {
        const auto eq = line.find('=');
        // Lines without '=' are skipped.
        if (eq != std::string::npos && strutil::equalNoCase(line.substr(0, eq), name))
            return line.substr(eq + 1);
    }
    return {};
}

void TFDConnection::setParam(const std::string& name, const std::string& value) {
    for (auto& line : params_) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && strutil::equalNoCase(line.substr(0, eq), name)) {
            // Keeps the line's own spelling of the name and replaces only the text after '='.
            line = line.substr(0, eq + 1) + value;
            return;
        }
    }
    params_.push_back(name + "=" + value);
}

std::string TFDConnection::attachString() const {
    const std::string database = param("Database");
    const std::string server = param("Server");
    const std::string port = param("Port");
    if (strutil::equalNoCase(param("Protocol"), "TCPIP") && !server.empty())
        return server + (port.empty() ? "" : "/" + port) + ":" + database;
#ifndef _WIN32
    // The local protocol names the server of this machine; here that server is
    // reached through its network layer, so the port it was given still counts.
    if (strutil::equalNoCase(param("Protocol"), "Local") && !server.empty() && !port.empty())
        return server + "/" + port + ":" + database;
#endif
    return attachName(database);
}

void TFDConnection::open() {
    if (att_)
        return;
    const std::string lib = vendorLib_.empty() ? defaultClientLib() : vendorLib_;
    const fb::ClientApi& api = fb::loadClient(lib);
    charset_ = upperAscii(param("CharacterSet"));
    const std::string dialect = param("SQLDialect");
    // A missing SQLDialect means 3. Text that atoi cannot parse gives 0 and, like 4 and above, is
    // rejected below.
    dialect_ = dialect.empty() ? 3 : std::atoi(dialect.c_str());
    if (dialect_ < 1 || dialect_ > 3)
        throw EFDException("Invalid SQLDialect value [" + dialect + "]");
    fb::Attachment::Options o;
    o.userName = param("User_Name");
    o.password = param("Password");
    o.charset = charset_;
    o.dialect = dialect_;
    const std::string database = attachString();
    if (database.empty())
        throw EFDException("Database parameter is empty: no database to connect to");
    // att_ is set only once the attachment succeeds, so a failed open leaves the connection closed
    // and a later open tries again.
    att_ = std::make_unique<fb::Attachment>(api, database, o);
}

void TFDConnection::close() {
    if (!att_)
        return;
    // Both pointers are moved out first, so the object reads as closed even if the commit or the
    // detach throws.
    std::unique_ptr<fb::Attachment> att = std::move(att_);
    std::unique_ptr<fb::Transaction> tr = std::move(tr_);
    trAuto_ = false;
    if (tr && tr->active()) {
        if (txOptions.commitOnDisconnect)
            tr->commit();
        else
            tr->rollback();
    }
    tr.reset();
    att->detach();
}

bool TFDConnection::connected() const {
    return att_ != nullptr;
}

bool TFDConnection::inTransaction() const {
    return tr_ && tr_->active();
}

void TFDConnection::startTransaction() {
    open();
    if (inTransaction()) {
        // A transaction started for a statement is adopted rather than refused: clearing trAuto_
        // leaves its end to the caller's commit or rollback.
        if (!trAuto_)
            throw EFDException("Cannot start a transaction: one is already active");
        trAuto_ = false; // taken over by the caller
        return;
    }
    tr_ = std::make_unique<fb::Transaction>(*att_, txOptions.readCommitted);
    trAuto_ = false;
}

void TFDConnection::commit() {
    if (!inTransaction())
        return;
    tr_->commit();
    tr_.reset();
    trAuto_ = false;
}

void TFDConnection::rollback() {
    if (!inTransaction())
        return;
    tr_->rollback();
    tr_.reset();
    trAuto_ = false;
}

void TFDConnection::execSQL(const std::string& sql) {
    // Goes through TFDQuery, so it gets the same automatic transaction handling; any rows returned
    // are fetched and dropped.
    TFDQuery q(this);
    q.setSQL(sql);
    q.execSQL();
}

fb::Attachment& TFDConnection::attachment() {
    open();
    return *att_;
}

fb::Transaction& TFDConnection::transactionForStatement() {
    open();
    if (!inTransaction()) {
        // With autoStart off, a statement outside a transaction fails; otherwise trAuto_ marks the
        // new one for statementDone.
        if (!txOptions.autoStart)
            throw EFDException("No active transaction");
        tr_ = std::make_unique<fb::Transaction>(*att_, txOptions.readCommitted);
        trAuto_ = true;
    }
    return *tr_;
}

void TFDConnection::statementDone(bool ok) {
    // A transaction from startTransaction is never ended here, and with autoCommit off an
    // automatic one stays open across statements.
    if (!trAuto_ || !txOptions.autoCommit || !inTransaction())
        return;
    trAuto_ = false;
    // tr_ is cleared before the commit or rollback, so even a failing commit leaves no transaction
    // behind.
    std::unique_ptr<fb::Transaction> tr = std::move(tr_);
    if (ok)
        tr->commit();
    else
        tr->rollback();
}

// ---- Query ------------------------------------------------------------------

void TFDQuery::setConnection(TFDConnection* connection) {
    close();
    conn_ = connection;
}

void TFDQuery::setSQL(const std::string& sql) {
    close();
    sql_ = sql;
}

void TFDQuery::close() {
    active_ = false;
    rows_.clear();
    row_ = 0;
}

void TFDQuery::next() {
    if (row_ < rows_.size())
        ++row_;
}

void TFDQuery::open() {
    if (active_)
        return;
    if (!conn_)
        throw EDatabaseError("TFDQuery: Connection not defined");
    conn_->open();
    const bool convert = fb::convertsCharset(conn_->characterSet());
    // The text is converted before a transaction is taken, so a conversion error starts none.
    const std::string text = fb::toConnectionText(conn_->characterSet(), sql_, fb::kSqlCommand);
    fb::Transaction& tr = conn_->transactionForStatement();
    std::vector<TFieldDef> defs;
    std::vector<std::vector<std::optional<std::string>>> rows;
    try {
        fb::Statement st(conn_->attachment(), tr, text);
        const ColumnRuleFlags flags = columnRuleFlags();
        for (const auto& c : st.columns()) {
            const std::string name = convert ? fb::win1252ToUtf8(c.name) : c.name;
            // A column is required only if it is NOT NULL and the column rule does not relax it;
            // with no flags, a NOT NULL PK_ID is not required.
            defs.push_back({name, !c.nullable && !columnRelaxesRequired(name, flags), c.type});
        }
        st.execute();
        while (st.fetch()) {
            auto& row = rows.emplace_back();
            for (std::size_t i = 0; i < defs.size(); ++i) {
                auto v = st.text(i);
                if (v && convert)
                    v = fb::win1252ToUtf8(*v);
                row.push_back(std::move(v));
            }
        }
    } catch (...) {
        try {
            // On failure the automatic transaction is rolled back and defs_ and rows_ stay as they
            // were, since they are replaced only after success.
            conn_->statementDone(false);
        } catch (...) {
            // The statement's own error is the one to report.
        }
        throw;
    }
    conn_->statementDone(true);
    defs_ = std::move(defs);
    rows_ = std::move(rows);
    row_ = 0;
    active_ = true;
}

void TFDQuery::execSQL() {
    // Closing first forces a fresh run even when the query is active; closing afterwards drops the
    // rows.
    close();
    open();
    close();
}

std::size_t TFDQuery::fieldIndex(const std::string& name) const {
    for (std::size_t i = 0; i < defs_.size(); ++i)
        if (strutil::equalNoCase(defs_[i].name, name))
            return i;
    throw EDatabaseError(datasettext::fieldNotFound("TFDQuery", name));
}

std::string TFDQuery::fieldByName(const std::string& name) const {
    const std::size_t i = fieldIndex(name);
    // NULL and the absence of a current row both read as empty text; fieldIsNull tells them apart
    // from an empty string.
    if (eof() || !rows_[row_][i])
        return {};
    return *rows_[row_][i];
}

bool TFDQuery::fieldIsNull(const std::string& name) const {
    const std::size_t i = fieldIndex(name);
    return eof() || !rows_[row_][i];
}

} // namespace vordex
