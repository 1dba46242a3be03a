// Thin RAII layer over the Firebird client's classic C API: attachment,
// transaction, statement with its result set, service attachment. Every failure
// raises vordex::EFDException with the client's message text, ISC codes, SQLCODE
// and SQLSTATE.
#pragma once

#include "db/fb/client.h"
#include "errors/exceptions.h"
#include "net/bound.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vordex::platform {
class NetCancel;
}

namespace vordex::fb {

// How long an attachment or a service attachment may take to reach a server
// that answers: the look-up of the server's name, the TCP connect and the
// server's answer to the connect request, together.
using net::kConnectTimeout;

// A server that did not answer a connection within kConnectTimeout: its name
// not resolved, its port dropping the connect, or a server that takes the
// connection and never answers. The text is the client's own first line for a
// failed network request, then the time-out named ("O servidor HOST/PORT não
// respondeu em 10 s."); the codes are those of a failed network request.
class ServerNoAnswer : public EFDException {
public:
    // What went unanswered: the look-up of the name, the TCP connect (packets
    // dropped on the way, or a host that is down), or the server's answer to a
    // connection it took.
    enum class Where { Name, Port, Server };
    ServerNoAnswer(const std::string& host, const std::string& cause, Where where);
    Where where() const { return where_; }

private:
    Where where_;
};
// How long a server may leave a request of maintenance unanswered (index
// statistics, a script's statements): work that is legitimately silent for
// longer than kConnectTimeout. See Attachment::LongWork.
inline constexpr std::chrono::minutes kLongWorkTimeout{30};

// How long the services manager may take to answer a request for an action's
// output: it answers "nothing yet" after this, well within kConnectTimeout,
// so that a live server is never taken for a silent one.
inline constexpr int kServiceAnswerSeconds = 5;

// The way of an attachment or service to a network server (fb.cpp).
class Link;

// Marks a call of the client through a link (none: a call that reaches no
// relay) while it waits on the server: the server must then make progress
// within the link's bound, so an answer that stops partway ends the call as a
// silent server does. Between calls a connection may stay idle.
class CallWait {
public:
    explicit CallWait(Link* link);
    ~CallWait();
    CallWait(const CallWait&) = delete;
    CallWait& operator=(const CallWait&) = delete;

private:
    Link* link_;
};

// While it lives, the connections that this thread makes watch `cancel` as
// well: raising it ends their look-up and connect at once and cuts them, so
// that the calls waiting on them fail ("A conexão com o servidor HOST/PORTA
// foi interrompida."). Scopes nest; the innermost one counts.
class CancelScope {
public:
    explicit CancelScope(std::shared_ptr<platform::NetCancel> cancel);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    std::shared_ptr<platform::NetCancel> cancel_;
    std::shared_ptr<platform::NetCancel> outer_;
};

// Cuts every open connection of the tool to a server at once, and ends the
// connections being made: each waiting call fails with "A conexão com o
// servidor HOST/PORTA foi interrompida." Safe from any thread.
void cutAllLinks();

// Longest user name or password the client takes in a login (one length byte).
inline constexpr std::size_t kMaxCredentialBytes = 255;

// True when the client reads `name` (database or service manager) as a name
// without a host: the local protocol. On POSIX that is the embedded engine,
// which checks no password, so the tool sends such names to the local server
// over its network layer instead (see Attachment and Service).
bool isLocalName(const std::string& name);

// Raises the error held by a status vector as the client words it. A call on
// an attachment or a service raises through theirs (Attachment::check), which
// tells a silent or cut connection.
[[noreturn]] void raiseStatus(const ClientApi& api, const ISC_STATUS* status);

// Attaches within kConnectTimeout (or raises ServerNoAnswer); a local name
// reaches the local server through its network layer (never the embedded
// engine). Every later request of the attachment (its transactions and
// statements, the detach) must be answered within kConnectTimeout as well,
// or the connection is cut and the call raises ServerNoAnswer.
class Attachment {
public:
    struct Options {
        std::string userName;
        std::string password;
        std::string charset; // connection character set (isc_dpb_lc_ctype); "" for none
        int dialect = 3;
    };
    Attachment(const ClientApi& api, const std::string& database, const Options& options);
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // Detaches, raising on failure; the destructor detaches quietly.
    void detach();
    const ClientApi& api() const { return api_; }
    isc_db_handle* handle() { return &handle_; }
    int dialect() const { return dialect_; }

    // Raises the error held by a status vector of a call on this attachment
    // (ServerNoAnswer when the server left it unanswered); the server is named
    // as the caller named it.
    void check(const ISC_STATUS* status) const;
    [[noreturn]] void raise(const ISC_STATUS* status) const;
    // Marks a call of the client on this attachment while it waits.
    CallWait waiting() const { return CallWait(link_.get()); }

    // While it lives, the server may leave a request of the attachment
    // unanswered for up to kLongWorkTimeout (maintenance work that is silent).
    // It may outlive the attachment.
    class LongWork {
    public:
        explicit LongWork(const Attachment& attachment);
        ~LongWork();
        LongWork(const LongWork&) = delete;
        LongWork& operator=(const LongWork&) = delete;

    private:
        std::shared_ptr<Link> link_;
    };

private:
    const ClientApi& api_;
    std::shared_ptr<Link> link_; // let go after the detach
    isc_db_handle handle_ = 0;
    int dialect_;
};

class Transaction {
public:
    Transaction(Attachment& attachment, bool readCommitted);
    // Rolls back a transaction still active.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool active() const { return handle_ != 0; }
    isc_tr_handle* handle() { return &handle_; }

private:
    Attachment& att_;
    const ClientApi& api_;
    isc_tr_handle handle_ = 0;
};

// An input value of a statement with "?" markers (see Statement::execute(params)).
struct Param {
    enum class Kind { Null, Text, Int64, Double, Boolean };
    Kind kind = Kind::Null;
    std::string text; // bytes of the connection character set
    std::int64_t int64 = 0;
    double dbl = 0;
    bool boolean = false;
};

struct Column {
    std::string name; // alias
    short type = 0;   // SQL type without the nullable bit
    short scale = 0;
    short subType = 0;
    bool nullable = true;
};

class Statement {
public:
    // Prepares and describes `sql` (bytes in the connection character set).
    Statement(Attachment& attachment, Transaction& transaction, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Runs the statement. One that hands its values back at once (procedure
    // outputs, RETURNING) yields them as a single row through fetch().
    void execute();
    // Runs the statement with one value per "?" marker, in order (params.cpp).
    void execute(const std::vector<Param>& params);
    // Next row of the result set; false after the last one.
    bool fetch();
    const std::vector<Column>& columns() const { return columns_; }
    bool returnsRows() const { return !columns_.empty(); }
    // Column of the current row as text (bytes of the connection character set);
    // nullopt for NULL.
    std::optional<std::string> text(std::size_t column);

private:
    int statementType();
    std::string blobText(ISC_QUAD* id);
    Attachment& att_;
    Transaction& tr_;
    const ClientApi& api_;
    isc_stmt_handle handle_ = 0;
    std::unique_ptr<char[]> sqldaStorage_;
    XSQLDA* out_ = nullptr;
    std::vector<std::vector<char>> buffers_;
    std::vector<short> indicators_;
    std::vector<Column> columns_;
    bool singleton_ = false; // values come back with the execution, not through a cursor
    bool cursorOpen_ = false;
    bool singletonRow_ = false;
};

class Service {
public:
    // `name`: "host/port:service_mgr" over TCP/IP, or "service_mgr" (the local
    // server). User name and password of at most kMaxCredentialBytes bytes.
    // Attaches within kConnectTimeout, or raises ServerNoAnswer.
    // `authPlugins`, when given, is the only login the client offers
    // (isc_spb_auth_plugin_list, "Srp256"), in place of its AuthClient.
    Service(const ClientApi& api, const std::string& name, const std::string& userName,
            const std::string& password, const std::string& authPlugins = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Server version text (isc_info_svc_server_version).
    std::string serverVersion();
    // User names of the security database (display users action), read to the
    // end of the list, which may take several answers; the service is idle
    // afterwards, ready for the next action. With `serverVersion`, the server
    // version text is asked in the same request as the list's first part
    // (nullopt when the answer did not hold it).
    std::vector<std::string> userNames(std::optional<std::string>* serverVersion = nullptr);
    // Adds a user (add user action) and waits until the service is done.
    void addUser(const std::string& userName, const std::string& password);
    // Starts an action from its service parameter buffer.
    void start(const std::string& spb);
    // Reads the action's output line by line as it comes, until it ends.
    void readLines(const std::function<void(const std::string&)>& onLine);
    // Folder where the server is installed (isc_info_svc_get_env; maintsvc.cpp).
    std::string serverRootPath();

private:
    std::string query(const std::string& items, const std::string& send = {});
    void check(const ISC_STATUS* status) const;
    // The text of one information item of the services manager; nullopt when
    // the answer does not hold it.
    std::optional<std::string> infoText(char item);
    const ClientApi& api_;
    std::unique_ptr<Link> link_; // destroyed after the detach
    isc_svc_handle handle_ = 0;
};

} // namespace vordex::fb
