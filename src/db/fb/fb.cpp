#include "db/fb/fb.h"

#include "db/conntext.h"
#include "errors/exceptions.h"
#include "net/probe.h"
#include "platform/net.h"
#include "platform/platform.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace vordex::fb {

namespace {

void addItem(std::string& buf, char tag, const std::string& value) {
    // One length byte: a longer value would be cut without a word.
    if (value.size() > 255)
        throw EArgumentException("A connection parameter is longer than the 255 bytes the "
                                 "Firebird client takes");
    buf += tag;
    buf += static_cast<char>(value.size());
    buf += value;
}

void addInt(std::string& buf, char tag, std::int32_t value) {
    buf += tag;
    buf += static_cast<char>(4);
    for (int i = 0; i < 4; ++i)
        buf += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
}

void checkCredentials(const std::string& userName, const std::string& password) {
    if (userName.size() > kMaxCredentialBytes || password.size() > kMaxCredentialBytes)
        throw EArgumentException("A user name or password is longer than the " +
                                 std::to_string(kMaxCredentialBytes) +
                                 " bytes a Firebird login takes");
}

// The providers that reach the local server through its network layer.
const char* const kLoopbackConfig = "Providers=Loopback";
// The one provider for a name through the tool's relay: the client tries no
// other (a second provider would open a second connection, which the relay
// does not take, and its error would hide the server's).
const char* const kRemoteConfig = "Providers=Remote";

// The providers for `name` as handed to the client (after the relay), if the
// client takes them.
const char* providersFor(bool local, bool relayed) {
    return relayed ? kRemoteConfig : local ? kLoopbackConfig : nullptr;
}

void addItem2(std::string& buf, char tag, const std::string& value) {
    const std::size_t n = value.size() > 65535 ? 65535 : value.size();
    buf += tag;
    buf += static_cast<char>(n & 0xff);
    buf += static_cast<char>((n >> 8) & 0xff);
    buf.append(value, 0, n);
}

unsigned readU16(const char* p) {
    return static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8);
}

std::vector<std::intptr_t> errorCodes(const ISC_STATUS* s) {
    std::vector<std::intptr_t> codes;
    while (*s != isc_arg_end) {
        const ISC_STATUS type = *s++;
        if (type == isc_arg_gds)
            codes.push_back(*s);
        s += (type == isc_arg_cstring) ? 2 : 1;
    }
    return codes;
}

std::string interpretText(const ClientApi& api, const ISC_STATUS* status) {
    std::string text;
    char line[1024];
    const ISC_STATUS* p = status;
    for (;;) {
        ISC_LONG n = 0;
        if (api.interpret)
            n = api.interpret(line, sizeof line, &p);
        else
            n = api.interprete(line, const_cast<ISC_STATUS**>(&p));
        if (n <= 0)
            break;
        if (!text.empty())
            text += '\n';
        text.append(line, std::strlen(line));
    }
    return text;
}

bool failed(const ISC_STATUS* s) {
    return s[0] == 1 && s[1] != 0;
}

std::string scaled(std::int64_t v, int scale) {
    std::string digits = std::to_string(v < 0 ? -static_cast<unsigned long long>(v)
                                              : static_cast<unsigned long long>(v));
    if (scale < 0) {
        const std::size_t frac = static_cast<std::size_t>(-scale);
        if (digits.size() <= frac)
            digits.insert(0, frac - digits.size() + 1, '0');
        digits.insert(digits.size() - frac, 1, '.');
    } else if (scale > 0) {
        digits.append(static_cast<std::size_t>(scale), '0');
    }
    return (v < 0 ? "-" : "") + digits;
}

template <typename T> std::string floatText(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string dateText(const tm& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

std::string timeText(const tm& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

using Clock = std::chrono::steady_clock;

// The server that the client connects to for `name` (as handed to the client),
// or nullopt when the name reaches no network: the local protocol of Windows,
// or a name the client reads in a way of its own.
std::optional<net::HostPort> networkServer(const std::string& name) {
    if (splitConnectionText(name).split)
        return serverAddress(name);
#ifndef _WIN32
    if (isLocalName(name)) // the local server, through its network layer
        return serverAddress(name);
#endif
    return std::nullopt;
}

// The cancel signal of the connections being made now; cutAllLinks raises it
// and puts a fresh one in its place for the connections that come after.
std::mutex cancelMutex;
std::shared_ptr<platform::NetCancel>& currentCancel() {
    static std::shared_ptr<platform::NetCancel> cancel;
    return cancel;
}

// The cancel signal of this thread's scope (CancelScope), if any; and every
// scope's, for cutAllLinks.
thread_local std::shared_ptr<platform::NetCancel> scopeCancel;
std::multiset<platform::NetCancel*>& scopeCancels() {
    static std::multiset<platform::NetCancel*> cancels;
    return cancels;
}

std::shared_ptr<platform::NetCancel> connectCancel() {
    const std::lock_guard lock(cancelMutex);
    if (scopeCancel)
        return scopeCancel;
    auto& c = currentCancel();
    if (!c)
        c = std::make_shared<platform::NetCancel>();
    return c;
}

// Text of a connection that a cancel cut.
std::string cutText(const net::HostPort& server) {
    return "A conexão com o servidor " + server.host + "/" + server.porta + " foi interrompida.";
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// The way of one attachment or service attachment to a network server: the
// tool resolves the server's name once, connects to it itself and hands the
// client a relay on 127.0.0.1 (platform::TcpRelay), so that every wait of
// the client on that server is bounded and a cancel cuts it.
class Link {
public:
    Link(net::HostPort server, std::shared_ptr<platform::NetCancel> cancel,
         std::unique_ptr<platform::TcpRelay> relay)
        : server_(std::move(server)), cancel_(std::move(cancel)), relay_(std::move(relay)) {}

    // "127.0.0.1/PORT": the server as the client knows it.
    std::string relayed() const { return "127.0.0.1/" + std::to_string(relay_->localPort()); }
    platform::TcpRelay& relay() { return *relay_; }

    // Raises the client's error of a call that went through the link: a cut
    // link as what cut it, any other error with the real server named where
    // the client names the relay.
    [[noreturn]] void raise(const ClientApi& api, const ISC_STATUS* status) const {
        switch (relay_->end()) {
        case platform::TcpRelay::End::Silent:
            throw ServerNoAnswer(
                server_.host,
                net::serverUnansweredText(
                    server_.host, server_.porta,
                    std::chrono::duration_cast<std::chrono::milliseconds>(relay_->silenceBound())),
                ServerNoAnswer::Where::Server);
        case platform::TcpRelay::End::Cut:
            throw EConnectionCut(cutText(server_), errorCodes(status), -902, "08006");
        case platform::TcpRelay::End::Open:
        case platform::TcpRelay::End::Closed:
            break;
        }
        try {
            raiseStatus(api, status);
        } catch (const EFDException& e) {
            std::string text = e.message();
            replaceAll(text, relayed(), server_.host + "/" + server_.porta);
            replaceAll(text, "\"127.0.0.1\"", "\"" + server_.host + "\"");
            throw EFDException(text, e.iscCodes(), e.sqlCode(), e.sqlState());
        }
    }

private:
    net::HostPort server_;
    std::shared_ptr<platform::NetCancel> cancel_; // watched by the relay
    std::unique_ptr<platform::TcpRelay> relay_;
};

namespace {

// The bound of one connection: the server's name is looked up once (both
// families), the tool connects to its port itself and the client is handed
// the relay of that connection (see Link); all by kConnectTimeout. The client
// waits what is left of the bound for the answer to its connect request, and
// the relay cuts a server that leaves a request unanswered for as long.
class ConnectBound {
public:
    // `name` becomes the name handed to the client.
    explicit ConnectBound(std::string& name)
        : deadline_(Clock::now() + kConnectTimeout), server_(networkServer(name)) {
        if (!server_)
            return;
        std::uint16_t port = 0;
        try {
            port = net::tcpPort(server_->porta);
        } catch (const EConvertError&) {
            return; // the client words it
        }
        auto cancel = connectCancel();
        platform::Resolution found;
        try {
            found = platform::resolveAllWithin(
                server_->host,
                std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()),
                cancel.get());
        } catch (const platform::NetError&) {
            return; // a name that does not resolve: the client words it
        }
        if (found.status == platform::LookupStatus::Cancelled)
            throw EConnectionCut(cutText(*server_), {isc_network_error}, -902, "08006");
        if (found.status == platform::LookupStatus::TimedOut)
            throw ServerNoAnswer(server_->host,
                                 net::nameUnansweredText(server_->host, kConnectTimeout),
                                 ServerNoAnswer::Where::Name);
        auto opened = platform::TcpRelay::open(found.addresses, port, deadline_, kConnectTimeout,
                                               cancel.get());
        switch (opened.status) {
        case platform::TcpRelay::Opened::Status::Cancelled:
            throw EConnectionCut(cutText(*server_), {isc_network_error}, -902, "08006");
        case platform::TcpRelay::Opened::Status::TimedOut:
            throw noAnswer(ServerNoAnswer::Where::Port);
        case platform::TcpRelay::Opened::Status::Refused:
            return; // the client words the refusal
        case platform::TcpRelay::Opened::Status::Open:
            break;
        }
        link_ = std::make_unique<Link>(*server_, std::move(cancel), std::move(opened.relay));
        const auto parts = splitConnectionText(name);
        name = link_->relayed() + ":" + (parts.split ? parts.database : name);
    }

    // Seconds the client may wait for the server's answer: what is left of the
    // bound, at least one. Called right before the client is.
    std::int32_t clientSeconds() {
        clientStart_ = Clock::now();
        const auto left = std::chrono::ceil<std::chrono::seconds>(deadline_ - clientStart_);
        clientWait_ = std::clamp(left, std::chrono::seconds(1), kConnectTimeout);
        return static_cast<std::int32_t>(clientWait_.count());
    }

    // True when the client's connection goes through a relay of the tool.
    bool relayed() const { return link_ != nullptr; }
    // Marks the client's connect call while it waits.
    CallWait waiting() const { return CallWait(link_.get()); }

    // The link, once the client attached through it.
    std::unique_ptr<Link> take() { return std::move(link_); }

    // Raises the client's error. The client reports a server that took the
    // connection and never answered as a refusal ("connection rejected by
    // remote interface") once its wait runs out: that one reads as the time-out
    // it is.
    [[noreturn]] void raise(const ClientApi& api, const ISC_STATUS* status) const {
        const auto codes = errorCodes(status);
        const bool waitedOut =
            Clock::now() - clientStart_ >= std::chrono::milliseconds(clientWait_) * 9 / 10;
        if (server_ && waitedOut &&
            std::find(codes.begin(), codes.end(), isc_connect_reject) != codes.end())
            throw noAnswer(ServerNoAnswer::Where::Server);
        if (link_)
            link_->raise(api, status);
        raiseStatus(api, status);
    }

private:
    ServerNoAnswer noAnswer(ServerNoAnswer::Where where) const {
        return ServerNoAnswer(
            server_->host,
            net::serverUnansweredText(server_->host, server_->porta, kConnectTimeout), where);
    }

    Clock::time_point deadline_;
    std::optional<net::HostPort> server_;
    std::unique_ptr<Link> link_;
    Clock::time_point clientStart_;
    std::chrono::seconds clientWait_{};
};

} // namespace

ServerNoAnswer::ServerNoAnswer(const std::string& host, const std::string& cause, Where where)
    : EFDException("Unable to complete network request to host \"" + host + "\".\n" + cause,
                   {isc_network_error, isc_net_connect_err}, -902, "08006"),
      where_(where) {}

CallWait::CallWait(Link* link) : link_(link) {
    if (link_)
        link_->relay().beginWait();
}

CallWait::~CallWait() {
    if (link_)
        link_->relay().endWait();
}

CancelScope::CancelScope(std::shared_ptr<platform::NetCancel> cancel) : cancel_(std::move(cancel)) {
    const std::lock_guard lock(cancelMutex);
    outer_ = std::exchange(scopeCancel, cancel_);
    scopeCancels().insert(cancel_.get());
}

CancelScope::~CancelScope() {
    const std::lock_guard lock(cancelMutex);
    scopeCancels().erase(scopeCancels().find(cancel_.get()));
    scopeCancel = std::move(outer_);
}

void cutAllLinks() {
    {
        const std::lock_guard lock(cancelMutex);
        if (auto& c = currentCancel()) {
            c->raise();
            c.reset();
        }
        for (platform::NetCancel* c : scopeCancels())
            c->raise();
    }
    platform::cutAllRelays();
}

bool isLocalName(const std::string& name) {
#ifdef _WIN32
    // The local protocol there reaches the local server, with authentication.
    (void)name;
    return false;
#else
    const auto colon = name.find(':');
    return colon == std::string::npos || colon == 0;
#endif
}

void raiseStatus(const ClientApi& api, const ISC_STATUS* status) {
    std::string text = interpretText(api, status);
    std::string state;
    if (api.sqlstate) {
        char buf[6] = {};
        api.sqlstate(buf, status);
        state.assign(buf, strnlen(buf, 5));
    }
    const int sqlCode = static_cast<int>(api.sqlcode(status));
    throw EFDException(text, errorCodes(status), sqlCode, state);
}

// ---- Attachment -------------------------------------------------------------

Attachment::Attachment(const ClientApi& api, const std::string& database, const Options& options)
    : api_(api), dialect_(options.dialect) {
    checkCredentials(options.userName, options.password);
    std::string name = database;
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    const bool local = isLocalName(name);
    if (local && !api_.takesConfig)
        name = "localhost:" + name;
    ConnectBound bound(name);
    if (const char* providers = providersFor(local, bound.relayed()); providers && api_.takesConfig)
        addItem(dpb, isc_dpb_config, providers);
    addInt(dpb, isc_dpb_connect_timeout, bound.clientSeconds());
    // Names are UTF-8 here; clients from 2.5 on (fb_sqlstate) take them so
    // instead of in the system's code page ("C:\\Prefeitura São José\\...").
    if (api_.sqlstate)
        addItem(dpb, isc_dpb_utf8_filename, "");
    if (!options.userName.empty())
        addItem(dpb, isc_dpb_user_name, options.userName);
    if (!options.password.empty())
        addItem(dpb, isc_dpb_password, options.password);
    if (!options.charset.empty())
        addItem(dpb, isc_dpb_lc_ctype, options.charset);
    addInt(dpb, isc_dpb_sql_dialect, options.dialect);
    ISC_STATUS_ARRAY status{};
    {
        const auto wait = bound.waiting();
        api_.attach_database(status, static_cast<short>(name.size()), name.c_str(), &handle_,
                             static_cast<short>(dpb.size()), dpb.data());
    }
    platform::keepTerminationRequests(); // the client's own handlers stay out
    if (failed(status)) {
        handle_ = 0;
        bound.raise(api_, status);
    }
    link_ = bound.take();
}

Attachment::~Attachment() {
    if (handle_) {
        ISC_STATUS_ARRAY status{};
        const auto wait = waiting();
        api_.detach_database(status, &handle_);
    }
}

void Attachment::detach() {
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status{};
    {
        const auto wait = waiting();
        api_.detach_database(status, &handle_);
    }
    if (failed(status))
        raise(status);
    handle_ = 0;
}

void Attachment::check(const ISC_STATUS* status) const {
    if (failed(status))
        raise(status);
}

void Attachment::raise(const ISC_STATUS* status) const {
    if (link_)
        link_->raise(api_, status);
    raiseStatus(api_, status);
}

Attachment::LongWork::LongWork(const Attachment& attachment) : link_(attachment.link_) {
    if (link_)
        link_->relay().setSilenceBound(kLongWorkTimeout);
}

Attachment::LongWork::~LongWork() {
    if (link_)
        link_->relay().setSilenceBound(kConnectTimeout);
}

// ---- Transaction ------------------------------------------------------------

Transaction::Transaction(Attachment& attachment, bool readCommitted)
    : att_(attachment), api_(attachment.api()) {
    std::string tpb;
    tpb += static_cast<char>(isc_tpb_version3);
    tpb += static_cast<char>(isc_tpb_write);
    if (readCommitted) {
        tpb += static_cast<char>(isc_tpb_read_committed);
        tpb += static_cast<char>(isc_tpb_rec_version);
    } else {
        tpb += static_cast<char>(isc_tpb_concurrency);
    }
    tpb += static_cast<char>(isc_tpb_wait);
    ISC_STATUS_ARRAY status{};
    const auto wait = att_.waiting();
    api_.start_transaction(status, &handle_, 1, attachment.handle(),
                           static_cast<unsigned short>(tpb.size()), tpb.data());
    if (failed(status)) {
        handle_ = 0;
        att_.raise(status);
    }
}

Transaction::~Transaction() {
    if (handle_) {
        ISC_STATUS_ARRAY status{};
        const auto wait = att_.waiting();
        api_.rollback_transaction(status, &handle_);
    }
}

void Transaction::commit() {
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status{};
    const auto wait = att_.waiting();
    api_.commit_transaction(status, &handle_);
    att_.check(status);
    handle_ = 0;
}

void Transaction::rollback() {
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status{};
    const auto wait = att_.waiting();
    api_.rollback_transaction(status, &handle_);
    att_.check(status);
    handle_ = 0;
}

// ---- Statement --------------------------------------------------------------

namespace {

XSQLDA* makeSqlda(std::unique_ptr<char[]>& storage, int n) {
    storage = std::make_unique<char[]>(XSQLDA_LENGTH(n));
    auto* da = reinterpret_cast<XSQLDA*>(storage.get());
    std::memset(da, 0, XSQLDA_LENGTH(n));
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
    return da;
}

} // namespace

Statement::Statement(Attachment& attachment, Transaction& transaction, const std::string& sql)
    : att_(attachment), tr_(transaction), api_(attachment.api()) {
    // The client reads the text up to its first NUL: the server would get only
    // the statement's start ("DELETE FROM T" of "DELETE FROM T\0 WHERE ...").
    if (const std::size_t nul = sql.find('\0'); nul != std::string::npos)
        throw EFDException("O comando SQL contém um byte NUL (byte " + std::to_string(nul + 1) +
                           "): não é enviado ao banco de dados.");
    const auto wait = att_.waiting();
    ISC_STATUS_ARRAY status{};
    api_.dsql_allocate_statement(status, att_.handle(), &handle_);
    att_.check(status);
    out_ = makeSqlda(sqldaStorage_, 8);
    api_.dsql_prepare(status, tr_.handle(), &handle_, static_cast<unsigned short>(0), sql.c_str(),
                      static_cast<unsigned short>(att_.dialect()), out_);
    att_.check(status);
    if (out_->sqld > out_->sqln) {
        const int n = out_->sqld;
        out_ = makeSqlda(sqldaStorage_, n);
        api_.dsql_describe(status, &handle_, SQLDA_VERSION1, out_);
        att_.check(status);
    }
    singleton_ = statementType() == isc_info_sql_stmt_exec_procedure;
    const int n = out_->sqld;
    buffers_.resize(static_cast<std::size_t>(n));
    indicators_.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = out_->sqlvar[i];
        Column c;
        c.name.assign(v.aliasname, static_cast<std::size_t>(v.aliasname_length));
        c.type = static_cast<short>(v.sqltype & ~1);
        c.nullable = (v.sqltype & 1) != 0;
        c.scale = v.sqlscale;
        c.subType = v.sqlsubtype;
        columns_.push_back(std::move(c));
        auto& buf = buffers_[static_cast<std::size_t>(i)];
        buf.assign(static_cast<std::size_t>(v.sqllen) + 2 + 8, 0);
        v.sqldata = buf.data();
        v.sqlind = &indicators_[static_cast<std::size_t>(i)];
        v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
    }
}

Statement::~Statement() {
    if (handle_) {
        ISC_STATUS_ARRAY status{};
        const auto wait = att_.waiting();
        api_.dsql_free_statement(status, &handle_, DSQL_drop);
    }
}

int Statement::statementType() {
    const char item = isc_info_sql_stmt_type;
    char buf[16] = {};
    ISC_STATUS_ARRAY status{};
    const auto wait = att_.waiting();
    api_.dsql_sql_info(status, &handle_, 1, &item, sizeof buf, buf);
    att_.check(status);
    if (buf[0] != isc_info_sql_stmt_type)
        return 0;
    const short len = static_cast<short>(api_.vax_integer(buf + 1, 2));
    return static_cast<int>(api_.vax_integer(buf + 3, len));
}

void Statement::execute() {
    ISC_STATUS_ARRAY status{};
    const auto wait = att_.waiting();
    if (singleton_ && returnsRows()) {
        api_.dsql_execute2(status, tr_.handle(), &handle_, SQLDA_VERSION1, nullptr, out_);
        att_.check(status);
        singletonRow_ = true;
        return;
    }
    api_.dsql_execute(status, tr_.handle(), &handle_, SQLDA_VERSION1, nullptr);
    att_.check(status);
    cursorOpen_ = returnsRows();
}

bool Statement::fetch() {
    if (singletonRow_) {
        singletonRow_ = false;
        return true;
    }
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status{};
    const auto wait = att_.waiting();
    const ISC_STATUS rc = api_.dsql_fetch(status, &handle_, SQLDA_VERSION1, out_);
    if (rc == 100) {
        api_.dsql_free_statement(status, &handle_, DSQL_close);
        cursorOpen_ = false;
        return false;
    }
    att_.check(status);
    return true;
}

std::optional<std::string> Statement::text(std::size_t i) {
    if (indicators_[i] < 0)
        return std::nullopt;
    const XSQLVAR& v = out_->sqlvar[i];
    const char* d = v.sqldata;
    const Column& c = columns_[i];
    switch (c.type) {
    case SQL_TEXT: {
        std::string s(d, static_cast<std::size_t>(v.sqllen));
        // Fixed-length text comes padded: trailing blanks dropped.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    case SQL_VARYING:
        return std::string(d + 2, readU16(d));
    case SQL_SHORT: {
        ISC_SHORT x;
        std::memcpy(&x, d, sizeof x);
        return scaled(x, c.scale);
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, d, sizeof x);
        return scaled(x, c.scale);
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, d, sizeof x);
        return scaled(x, c.scale);
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, d, sizeof x);
        return floatText(x);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, d, sizeof x);
        return floatText(x);
    }
    case SQL_TYPE_DATE: {
        tm t{};
        api_.decode_sql_date(reinterpret_cast<const ISC_DATE*>(d), &t);
        return dateText(t);
    }
    case SQL_TYPE_TIME: {
        tm t{};
        api_.decode_sql_time(reinterpret_cast<const ISC_TIME*>(d), &t);
        return timeText(t);
    }
    case SQL_TIMESTAMP: {
        tm t{};
        api_.decode_timestamp(reinterpret_cast<const ISC_TIMESTAMP*>(d), &t);
        return dateText(t) + " " + timeText(t);
    }
    case SQL_BOOLEAN:
        return *d ? "True" : "False";
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, d, sizeof id);
        return blobText(&id);
    }
    default:
        throw EFDException("Column " + c.name + " has a data type (" + std::to_string(c.type) +
                           ") this client layer does not read");
    }
}

std::string Statement::blobText(ISC_QUAD* id) {
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    const auto wait = att_.waiting();
    api_.open_blob2(status, att_.handle(), tr_.handle(), &blob, id, 0, nullptr);
    att_.check(status);
    std::string out;
    char seg[8192];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = api_.get_segment(status, &blob, &got, sizeof seg, seg);
        if (rc != 0 && rc != isc_segment)
            break;
        out.append(seg, got);
    }
    const bool readError = failed(status) && status[1] != isc_segstr_eof;
    ISC_STATUS_ARRAY closeStatus{};
    api_.close_blob(closeStatus, &blob);
    if (readError)
        att_.raise(status);
    return out;
}

// ---- Service ----------------------------------------------------------------

Service::Service(const ClientApi& api, const std::string& name, const std::string& userName,
                 const std::string& password, const std::string& authPlugins)
    : api_(api) {
    checkCredentials(userName, password);
    std::string service = name;
    std::string spb;
    spb += static_cast<char>(isc_spb_version);
    spb += static_cast<char>(isc_spb_current_version);
    const bool local = isLocalName(service);
    if (local && !api_.takesConfig)
        service = "localhost:" + service;
    ConnectBound bound(service);
    if (const char* providers = providersFor(local, bound.relayed()); providers && api_.takesConfig)
        addItem(spb, isc_spb_config, providers);
    addInt(spb, isc_spb_connect_timeout, bound.clientSeconds());
    if (api_.sqlstate) // the action's file names are UTF-8 too
        addItem(spb, isc_spb_utf8_filename, "");
    if (!userName.empty())
        addItem(spb, isc_spb_user_name, userName);
    if (!password.empty())
        addItem(spb, isc_spb_password, password);
    if (!authPlugins.empty())
        addItem(spb, isc_spb_auth_plugin_list, authPlugins);
    ISC_STATUS_ARRAY status{};
    {
        const auto wait = bound.waiting();
        api_.service_attach(status, static_cast<unsigned short>(service.size()), service.c_str(),
                            &handle_, static_cast<unsigned short>(spb.size()), spb.data());
    }
    platform::keepTerminationRequests(); // the client's own handlers stay out
    if (failed(status)) {
        handle_ = 0;
        bound.raise(api_, status);
    }
    link_ = bound.take();
}

void Service::check(const ISC_STATUS* status) const {
    if (!failed(status))
        return;
    if (link_)
        link_->raise(api_, status);
    raiseStatus(api_, status);
}

Service::~Service() {
    if (handle_) {
        ISC_STATUS_ARRAY status{};
        const CallWait wait(link_.get());
        api_.service_detach(status, &handle_);
    }
}

std::string Service::query(const std::string& items, const std::string& send) {
    // The buffer length travels as an unsigned 16-bit value.
    std::string buf(32 * 1024, '\0');
    ISC_STATUS_ARRAY status{};
    const CallWait wait(link_.get());
    api_.service_query(status, &handle_, nullptr, static_cast<unsigned short>(send.size()),
                       send.data(), static_cast<unsigned short>(items.size()), items.data(),
                       static_cast<unsigned short>(buf.size()), buf.data());
    check(status);
    return buf;
}

std::optional<std::string> Service::infoText(char item) {
    const std::string buf = query(std::string(1, item));
    const char* p = buf.data();
    const char* end = p + buf.size();
    while (p < end && *p != isc_info_end) {
        const char tag = *p++;
        if (end - p < 2)
            break;
        const unsigned n = readU16(p);
        p += 2;
        if (tag == item)
            return std::string(p, std::min<std::size_t>(n, static_cast<std::size_t>(end - p)));
        p += n;
    }
    return std::nullopt;
}

std::string Service::serverVersion() {
    if (auto text = infoText(isc_info_svc_server_version))
        return *text;
    throw EFDException("The service did not report the server version");
}

std::vector<std::string> Service::userNames(std::optional<std::string>* serverVersion) {
    start(std::string(1, static_cast<char>(isc_action_svc_display_user)));
    // The list comes in answers of about 32 KB; an empty one ends it. Reading
    // to the end also finishes the action, so the service takes the next one.
    // The server version, when wanted, rides on the first request.
    std::string items(1, static_cast<char>(isc_info_svc_get_users));
    if (serverVersion) {
        serverVersion->reset();
        items.insert(items.begin(), static_cast<char>(isc_info_svc_server_version));
    }
    std::string data;
    int idle = 0;
    for (;;) {
        const std::string buf = query(items);
        items.assign(1, static_cast<char>(isc_info_svc_get_users));
        const char* p = buf.data();
        const char* end = p + buf.size();
        bool waiting = false;
        std::size_t got = 0;
        while (p < end && *p != isc_info_end) {
            const char tag = *p++;
            if (tag == isc_info_truncated || tag == isc_info_data_not_ready) {
                waiting = true;
                continue;
            }
            if ((tag != isc_info_svc_get_users && tag != isc_info_svc_server_version) ||
                end - p < 2)
                break;
            const unsigned n = readU16(p);
            p += 2;
            const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(end - p));
            if (tag == isc_info_svc_server_version) {
                if (serverVersion)
                    serverVersion->emplace(p, take);
            } else {
                data.append(p, take);
                got += take;
            }
            p += take;
        }
        if (got == 0 && !waiting)
            break;
        idle = got == 0 ? idle + 1 : 0;
        if (idle > 1000)
            throw EFDException("The service did not finish the user list");
    }
    std::vector<std::string> names;
    const char* p = data.data();
    const char* end = p + data.size();
    while (p < end) {
        const char tag = *p++;
        switch (tag) {
        case isc_spb_sec_username:
        case isc_spb_sec_firstname:
        case isc_spb_sec_middlename:
        case isc_spb_sec_lastname:
        case isc_spb_sec_groupname:
        case isc_spb_sec_password: {
            if (end - p < 2)
                return names;
            const unsigned n = readU16(p);
            p += 2;
            const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(end - p));
            if (tag == isc_spb_sec_username)
                names.emplace_back(p, take);
            p += take;
            break;
        }
        case isc_spb_sec_userid:
        case isc_spb_sec_groupid:
        case isc_spb_sec_admin:
            p += 4;
            break;
        default:
            return names;
        }
    }
    return names;
}

void Service::addUser(const std::string& userName, const std::string& password) {
    std::string spb(1, static_cast<char>(isc_action_svc_add_user));
    addItem2(spb, isc_spb_sec_username, userName);
    addItem2(spb, isc_spb_sec_password, password);
    start(spb);
    readLines([](const std::string&) {});
}

void Service::start(const std::string& spb) {
    ISC_STATUS_ARRAY status{};
    const CallWait wait(link_.get());
    api_.service_start(status, &handle_, nullptr, static_cast<unsigned short>(spb.size()),
                       spb.data());
    check(status);
}

void Service::readLines(const std::function<void(const std::string&)>& onLine) {
    std::string partial;
    // The server answers "nothing yet" when the action is silent for a while.
    std::string send;
    addInt(send, isc_info_svc_timeout, kServiceAnswerSeconds);
    send.erase(1, 1); // the time-out's four bytes follow its tag without a length
    for (;;) {
        const std::string buf = query(std::string(1, static_cast<char>(isc_info_svc_line)), send);
        const char* p = buf.data();
        const char* end = p + buf.size();
        bool again = false;
        bool ended = false;
        while (p < end && *p != isc_info_end) {
            const char tag = *p++;
            if (tag == isc_info_truncated || tag == isc_info_data_not_ready ||
                tag == isc_info_svc_timeout) {
                again = true;
                continue;
            }
            if (tag != isc_info_svc_line || end - p < 2) {
                ended = true;
                break;
            }
            const unsigned n = readU16(p);
            p += 2;
            const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(end - p));
            if (take == 0) {
                ended = !again;
            } else {
                partial.append(p, take);
                p += take;
            }
        }
        if (!partial.empty() && !again) {
            onLine(partial);
            partial.clear();
        }
        if (ended)
            break;
    }
    if (!partial.empty())
        onLine(partial);
}

} // namespace vordex::fb
