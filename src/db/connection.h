// Connection and query classes that every database user of the tool gets.
//
// TFDConnection takes a parameter list of name=value lines (DriverID, DriverName,
// Database, Protocol, Server, Port, User_Name, Password, CharacterSet,
// ServerCharSet, SQLDialect, UseUnicode) and opens a Firebird attachment with the
// system's transaction defaults: read committed, commit of an open transaction on
// disconnect, automatic start and end of transactions, auto-commit.
//
// TFDQuery runs one SQL statement on a connection, keeps its rows and hands
// columns out by name as text (UTF-8). Its field definitions carry a "required"
// flag that the key-like and "DB" column rule relaxes.
//
// Failures raise vordex::EFDException with the server's text, ISC codes and
// SQLSTATE; a client library that cannot be loaded raises EFDException whose text
// holds "Cannot load vendor library" and "architecture".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vordex {

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// ---- Key-like and "DB" column rule ------------------------------------------

// Flags read once from the command line at start-up.
struct ColumnRuleFlags {
    bool design = false;   // second argument is exactly "design"
    bool ignorePk = false; // third argument is exactly "ignorapk"
};

// Flags from a full argument list (args[0] is the executable path); case-sensitive.
ColumnRuleFlags columnRuleFlagsFromArgs(const std::vector<std::string>& args);
// Reads the flags from main()'s arguments; only the first call has an effect.
void readColumnRuleArgs(int argc, const char* const* argv);
// The flags in force (all false until readColumnRuleArgs ran).
ColumnRuleFlags columnRuleFlags();

// The rule applies unless design is on and ignorapk is off.
bool columnRulesApply(ColumnRuleFlags flags);
// Name upper-cased starts with "PK_".
bool isKeyLikeColumn(const std::string& name);
// Name upper-cased is exactly "DB".
bool isDbColumn(const std::string& name);
// True when a column of this name is never "required" on the client.
bool columnRelaxesRequired(const std::string& name, ColumnRuleFlags flags);

// ---- Connection -----------------------------------------------------------

// Transaction behaviour of a connection.
struct TxOptions {
    bool readCommitted = true;      // isolation level read committed
    bool commitOnDisconnect = true; // an open transaction is committed on close
    bool autoStart = true;          // a statement without transaction starts one
    bool autoStopOnlyAuto = true;   // only automatically started transactions end by themselves
    bool autoCommit = true; // an automatically started transaction ends after each statement
};

class TFDConnection {
public:
    // Applies the system's transaction defaults.
    TFDConnection();
    // Closes (committing an open transaction).
    ~TFDConnection();
    TFDConnection(const TFDConnection&) = delete;
    TFDConnection& operator=(const TFDConnection&) = delete;

    // Parameter list, name=value lines, in order.
    std::vector<std::string>& params() { return params_; }
    const std::vector<std::string>& params() const { return params_; }
    void setParams(std::vector<std::string> lines) { params_ = std::move(lines); }
    // Value of the first line whose name matches without regard to ASCII case; "" when absent.
    std::string param(const std::string& name) const;
    // Replaces the value of a line, or appends "name=value".
    void setParam(const std::string& name, const std::string& value);

    // Client library to load (full path, or a bare name for the system's lookup).
    // Empty means the platform's default client library.
    void setVendorLib(const std::string& path) { vendorLib_ = path; }
    const std::string& vendorLib() const { return vendorLib_; }

    bool loginPrompt = false;
    TxOptions txOptions;

    // Attach string built from the parameters: Database as given (a server
    // named without a port gets ":3050" written out, see attachName); with
    // Protocol=TCPIP and a Server, "Server[/Port]:Database"; on POSIX also with
    // Protocol=Local, a Server and a Port ("localhost/3055:Database": the local
    // server there is reached through its network layer, on the port given).
    std::string attachString() const;

    void open();  // no-op when already open
    void close(); // commits an open transaction, then detaches; no-op when closed
    bool connected() const;

    bool inTransaction() const;
    void startTransaction();
    void commit();
    void rollback();

    // Runs a statement that returns no rows.
    void execSQL(const std::string& sql);

    // For the query class and the helper: the attachment, and the transaction for
    // a statement (started automatically when none is active). Call statementDone()
    // after the statement so that an automatically started transaction ends.
    fb::Attachment& attachment();
    fb::Transaction& transactionForStatement();
    void statementDone(bool ok);
    // Connection character set (CharacterSet parameter, upper-cased).
    const std::string& characterSet() const { return charset_; }
    int dialect() const { return dialect_; }

private:
    std::vector<std::string> params_;
    std::string vendorLib_;
    std::string charset_;
    int dialect_ = 3;
    std::unique_ptr<fb::Attachment> att_;
    std::unique_ptr<fb::Transaction> tr_;
    bool trAuto_ = false;
};

// ---- Query ----------------------------------------------------------------

struct TFieldDef {
    std::string name;      // column alias as the result names it
    bool required = false; // NOT NULL column, unless the column rule relaxes it
    int sqlType = 0;       // Firebird SQL type code (without the nullable bit)
};

class TFDQuery {
public:
    explicit TFDQuery(TFDConnection* connection = nullptr) : conn_(connection) {}
    TFDQuery(const TFDQuery&) = delete;
    TFDQuery& operator=(const TFDQuery&) = delete;

    void setConnection(TFDConnection* connection);
    TFDConnection* connection() const { return conn_; }
    void setSQL(const std::string& sql);
    const std::string& sql() const { return sql_; }
    bool cachedUpdates = false;

    // Opens the connection when needed, runs the statement and keeps its rows.
    void open();
    void close();
    bool active() const { return active_; }
    // Runs a statement that returns no rows.
    void execSQL();

    // Row navigation: eof() is true when no row is current.
    bool eof() const { return row_ >= rows_.size(); }
    void next();
    void first() { row_ = 0; }
    std::size_t recordCount() const { return rows_.size(); }

    // Column of the current row, by name (ASCII case ignored), as text; "" for NULL
    // or when no row is current. Unknown name: EDatabaseError "Field 'NAME' not found".
    std::string fieldByName(const std::string& name) const;
    bool fieldIsNull(const std::string& name) const;
    const std::vector<TFieldDef>& fieldDefs() const { return defs_; }

private:
    std::size_t fieldIndex(const std::string& name) const;
    TFDConnection* conn_;
    std::string sql_;
    bool active_ = false;
    std::vector<TFieldDef> defs_;
    std::vector<std::vector<std::optional<std::string>>> rows_;
    std::size_t row_ = 0;
};

} // namespace vordex
