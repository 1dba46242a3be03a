// Session log context of the system's database: session variables written
// through the procedure SET_CONTEXTO (read back with RDB$GET_CONTEXT in the
// USER_SESSION namespace) and log entries written through ADDLOG, on a
// connection the caller owns. The variables live in the attachment, not here.
#pragma once

#include "db/boundsql.h"
#include "db/connection.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vordex {

// Kind of a log entry; sent to the database as its name.
enum class TAcaoLogDB {
    INCLUIU,
    ALTEROU,
    EXCLUIU,
    EXECUTOU,
    ENTROU,
    SAIU,
    SQL,
    ERRO,
    MSG,
    BACKUP,
    IMPLANTA,
    REIMPL,
    ACESSO,
    TERMO,
    AUTORIZA,
    LAYOUT,
    INCORPDE,
    DESINCDE,
    DESINCLE,
    TABDEF
};

class TEnumConverter {
public:
    // Declared name of the value ("EXCLUIU").
    static std::string toString(TAcaoLogDB value);
};

// Every operation returns the same context, so that calls chain.
class ILogDB {
public:
    virtual ~ILogDB() = default;
    virtual std::shared_ptr<ILogDB> iniciaLog() = 0;
    virtual std::shared_ptr<ILogDB> logLigado() = 0;
    virtual std::shared_ptr<ILogDB> logDesligado() = 0;
    virtual std::shared_ptr<ILogDB> logNomeUsuarioZOLT(const std::string& ANomeUsuarioZOLT) = 0;
    virtual std::shared_ptr<ILogDB> logCpfUsuarioZOLT(const std::string& ACpfUsuarioZOLT) = 0;
    virtual std::shared_ptr<ILogDB> addTabelaIgnoraLog(const std::string& ATabelaIgnoraLog) = 0;
    virtual std::shared_ptr<ILogDB> addTextoLog(const std::string& ATexto, int ADB) = 0;
    virtual std::shared_ptr<ILogDB> addTextoLog(const std::string& ATexto, TAcaoLogDB AAcao,
                                                int ADB) = 0;
    virtual std::shared_ptr<ILogDB> addTextoLog(const std::string& ATexto, TAcaoLogDB AAcao,
                                                const std::string& ATabela, int ADB) = 0;
};

class TLogDB : public ILogDB, public std::enable_shared_from_this<TLogDB> {
    struct Key {};

public:
    // A new context bound to the connection. Binding a closed connection whose
    // Database parameter is set opens it and writes the start-of-session
    // variables. No connection: "Obrigado informar a conexão!!!".
    static std::shared_ptr<ILogDB> GetInstance(TFDConnection* AConexao);
    // Direct construction is refused (always raises).
    TLogDB();
    TLogDB(TFDConnection* AConexao, Key);

    std::shared_ptr<ILogDB> iniciaLog() override;
    std::shared_ptr<ILogDB> logLigado() override;
    std::shared_ptr<ILogDB> logDesligado() override;
    std::shared_ptr<ILogDB> logNomeUsuarioZOLT(const std::string& ANomeUsuarioZOLT) override;
    std::shared_ptr<ILogDB> logCpfUsuarioZOLT(const std::string& ACpfUsuarioZOLT) override;
    std::shared_ptr<ILogDB> addTabelaIgnoraLog(const std::string& ATabelaIgnoraLog) override;
    std::shared_ptr<ILogDB> addTextoLog(const std::string& ATexto, int ADB) override;
    std::shared_ptr<ILogDB> addTextoLog(const std::string& ATexto, TAcaoLogDB AAcao,
                                        int ADB) override;
    std::shared_ptr<ILogDB> addTextoLog(const std::string& ATexto, TAcaoLogDB AAcao,
                                        const std::string& ATabela, int ADB) override;

    // Runs a statement without parameters, only on an open connection.
    void runSQL(const std::string& sql);
    // Runs a statement with named parameters whenever there is a connection;
    // names and values must pair up ("Quantidade de parametros e valores
    // diferente." otherwise, and nothing runs).
    void runSQL(const std::string& sql, const std::vector<std::string>& names,
                const std::vector<db::SqlValue>& values);

private:
    std::shared_ptr<ILogDB> self();
    // Writes session variables through SET_CONTEXTO, each value trimmed and
    // bound as a parameter; only on an open connection (skipped otherwise).
    // A value that the connection's character set cannot take raises before
    // any variable is written.
    void defineContexts(const std::vector<std::pair<std::string, std::string>>& contexts);
    TFDConnection* FConexaoFD = nullptr;
};

// The text as an SQL string literal: in apostrophes, inner apostrophes doubled.
std::string quotedSQL(const std::string& text);

// The log's list of left-out tables after adding (or, with a leading "-",
// removing) one name; nullopt when an add finds the name already listed and
// nothing is to be written.
std::optional<std::string> ignoredTableList(const std::string& list, const std::string& name);

} // namespace vordex
