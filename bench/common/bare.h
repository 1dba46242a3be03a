// The floor of the benchmarks: the same work done with the Firebird client's
// API alone, no helper classes in between.
#pragma once

#include "db/fb/client.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// bareCycle binds the three result columns in this order: the two ODS numbers go into short
// integers and the page size into a long one.
inline const char* kSql = "SELECT I.MON$ODS_MAJOR AS ODS_MAJOR, I.MON$ODS_MINOR AS ODS_MINOR, "
                          "I.MON$PAGE_SIZE AS PAGE_SIZE FROM MON$DATABASE I";

// Returns the variable's value. An unset or empty variable ends the process with status 2, so a
// benchmark stops before it tries any server.
inline std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) {
        std::fprintf(stderr, "%s is not set: start the private server first\n", name);
        std::exit(2);
    }
    return v;
}

// A Firebird status vector holds the error code in its second word. That code is printed before
// the process exits with status 1.
inline void fail(const char* step, const ISC_STATUS* st) {
    std::fprintf(stderr, "bare API: %s failed (%ld)\n", step, static_cast<long>(st[1]));
    std::exit(1);
}

// Attaches to a database (dialect 3, WIN1252), runs `whileAttached` with the
// handle, and detaches again.
template <class F>
void bareAttach(const vordex::fb::ClientApi& api, const std::string& db, const std::string& user,
                const std::string& pw, F whileAttached) {
    ISC_STATUS_ARRAY st{};
    // The parameter block is a version byte followed by clusters. Each cluster is a tag, one
    // length byte, then the value's bytes.
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    auto add = [&](char tag, const std::string& v) {
        dpb += tag;
        dpb += static_cast<char>(v.size());
        dpb += v;
    };
    add(isc_dpb_user_name, user);
    add(isc_dpb_password, pw);
    add(isc_dpb_lc_ctype, "WIN1252");
    // The dialect item is appended raw, its length and value in one five-byte literal, because add
    // only takes text.
    dpb += static_cast<char>(isc_dpb_sql_dialect);
    dpb += std::string("\4\3\0\0\0", 5);
    isc_db_handle att = 0;
    api.attach_database(st, static_cast<short>(db.size()), db.c_str(), &att,
                        static_cast<short>(dpb.size()), dpb.data());
    // A call counts as failed when the first status word is 1 and the code after it is nonzero.
    // Failure exits, so whileAttached never runs without an attachment.
    if (st[0] == 1 && st[1])
        fail("attach", st);
    // The handle is passed as an lvalue, so the callback can take it by reference, as bareCycle's
    // lambda does.
    whileAttached(att);
    api.detach_database(st, &att);
    if (st[0] == 1 && st[1])
        fail("detach", st);
}

// Attach, the monitoring query of the version look-up, detach.
inline std::string bareCycle(const vordex::fb::ClientApi& api, const std::string& db,
                             const std::string& user, const std::string& pw) {
    std::string ods;
    bareAttach(api, db, user, pw, [&](isc_db_handle& att) {
        ISC_STATUS_ARRAY st{};
        // A read-committed, record-version write transaction that waits on lock conflicts.
        const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                            isc_tpb_rec_version, isc_tpb_wait};
        isc_tr_handle tr = 0;
        api.start_transaction(st, &tr, 1, &att, static_cast<unsigned short>(sizeof tpb), tpb);
        isc_stmt_handle stmt = 0;
        api.dsql_allocate_statement(st, &att, &stmt);
        // The descriptor is built in aligned stack storage sized for three variables. The version
        // and sqln are set first, so prepare can describe all three output columns into it.
        alignas(XSQLDA) char storage[XSQLDA_LENGTH(3)] = {};
        auto* da = reinterpret_cast<XSQLDA*>(storage);
        da->version = SQLDA_VERSION1;
        da->sqln = 3;
        // A length of 0 makes the client read kSql as a null-terminated string. The 3 is the SQL
        // dialect.
        api.dsql_prepare(st, &tr, &stmt, 0, kSql, 3, da);
        if (st[0] == 1 && st[1])
            fail("prepare", st);
        ISC_SHORT vals[3] = {};
        ISC_LONG page = 0;
        short ind[3] = {};
        // Each column's data and null indicator point at local variables. No conversion is asked
        // for, so the types must match what prepare described.
        for (int i = 0; i < 3; ++i) {
            da->sqlvar[i].sqldata =
                i == 2 ? reinterpret_cast<char*>(&page) : reinterpret_cast<char*>(&vals[i]);
            da->sqlvar[i].sqlind = &ind[i];
        }
        // There are no input parameters. When a fetch returns 0 a row has arrived: ODS 13, minor
        // 0, page 8192 gives "13.0/8192". Otherwise ods stays empty.
        api.dsql_execute(st, &tr, &stmt, SQLDA_VERSION1, nullptr);
        if (api.dsql_fetch(st, &stmt, SQLDA_VERSION1, da) == 0)
            ods = std::to_string(vals[0]) + "." + std::to_string(vals[1]) + "/" +
                  std::to_string(page);
        api.dsql_free_statement(st, &stmt, DSQL_drop);
        api.commit_transaction(st, &tr);
    });
    return ods;
}

// Attaches to a service manager, optionally starts an action, asks the info
// items together (until the answer is complete), detaches.
inline void bareService(const vordex::fb::ClientApi& api, const std::string& name,
                        const std::string& user, const std::string& pw, std::string items,
                        char action = 0) {
    // The service parameter block starts with two version bytes, then holds tag, length and value
    // clusters as the database block does.
    std::string spb;
    spb += static_cast<char>(isc_spb_version);
    spb += static_cast<char>(isc_spb_current_version);
    auto add = [&](char tag, const std::string& v) {
        spb += tag;
        spb += static_cast<char>(v.size());
        spb += v;
    };
    add(isc_spb_user_name, user);
    add(isc_spb_password, pw);
    ISC_STATUS_ARRAY st{};
    isc_svc_handle svc = 0;
    api.service_attach(st, static_cast<unsigned short>(name.size()), name.c_str(), &svc,
                       static_cast<unsigned short>(spb.size()), spb.data());
    if (st[0] == 1 && st[1])
        fail("service attach", st);
    // An action of 0 means none is started; otherwise it is sent as a one-byte request.
    if (action) {
        api.service_start(st, &svc, nullptr, 1, &action);
        if (st[0] == 1 && st[1])
            fail("service start", st);
    }
    // The answer is not read beyond its first byte. The query repeats while that byte says the
    // answer is truncated or not ready, so only the round trips are timed.
    std::string buf(32 * 1024, '\0');
    for (bool more = true; more;) {
        api.service_query(st, &svc, nullptr, 0, nullptr, static_cast<unsigned short>(items.size()),
                          items.data(), static_cast<unsigned short>(buf.size()), buf.data());
        if (st[0] == 1 && st[1])
            fail("service query", st);
        more = buf[0] == isc_info_truncated || buf[0] == isc_info_data_not_ready;
    }
    api.service_detach(st, &svc);
}

// Wraps the single info item in a one-character string for the general overload.
inline void bareService(const vordex::fb::ClientApi& api, const std::string& name,
                        const std::string& user, const std::string& pw, char item,
                        char action = 0) {
    bareService(api, name, user, pw, std::string(1, item), action);
}

} // namespace bench
