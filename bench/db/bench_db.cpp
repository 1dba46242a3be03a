// Times one TFDScripts cycle (construct, setParamsConfig, getVrsDB, destroy)
// against the bare client API doing the same attach, query and detach, on the
// private server (eval "$(scripts/fbserver.sh start DIR)" first), and prints the
// ratio of the medians.
#include "db/fb/client.h"
#include "db/fdscripts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* kSql = "SELECT I.MON$ODS_MAJOR AS ODS_MAJOR, I.MON$ODS_MINOR AS ODS_MINOR, "
                   "I.MON$PAGE_SIZE AS PAGE_SIZE FROM MON$DATABASE I";

std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) {
        std::fprintf(stderr, "%s is not set: start the private server first\n", name);
        std::exit(2);
    }
    return v;
}

void fail(const char* step, const ISC_STATUS* st) {
    std::fprintf(stderr, "bare API: %s failed (%ld)\n", step, static_cast<long>(st[1]));
    std::exit(1);
}

// The same work through the client API alone.
std::string bareCycle(const vordex::fb::ClientApi& api, const std::string& db,
                      const std::string& user, const std::string& pw) {
    ISC_STATUS_ARRAY st{};
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    auto add = [&](char tag, const std::string& v) {
        dpb += tag;
        dpb += static_cast<char>(v.size());
        dpb += v;
    };
    add(isc_dpb_user_name, user);
    add(isc_dpb_password, pw);
    add(isc_dpb_lc_ctype, "WIN1252");
    dpb += static_cast<char>(isc_dpb_sql_dialect);
    dpb += std::string("\4\3\0\0\0", 5);
    isc_db_handle att = 0;
    api.attach_database(st, static_cast<short>(db.size()), db.c_str(), &att,
                        static_cast<short>(dpb.size()), dpb.data());
    if (st[0] == 1 && st[1])
        fail("attach", st);
    const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                        isc_tpb_rec_version, isc_tpb_wait};
    isc_tr_handle tr = 0;
    api.start_transaction(st, &tr, 1, &att, static_cast<unsigned short>(sizeof tpb), tpb);
    isc_stmt_handle stmt = 0;
    api.dsql_allocate_statement(st, &att, &stmt);
    alignas(XSQLDA) char storage[XSQLDA_LENGTH(3)] = {};
    auto* da = reinterpret_cast<XSQLDA*>(storage);
    da->version = SQLDA_VERSION1;
    da->sqln = 3;
    api.dsql_prepare(st, &tr, &stmt, 0, kSql, 3, da);
    if (st[0] == 1 && st[1])
        fail("prepare", st);
    ISC_SHORT vals[3] = {};
    ISC_LONG page = 0;
    short ind[3] = {};
    for (int i = 0; i < 3; ++i) {
        da->sqlvar[i].sqldata =
            i == 2 ? reinterpret_cast<char*>(&page) : reinterpret_cast<char*>(&vals[i]);
        da->sqlvar[i].sqlind = &ind[i];
    }
    api.dsql_execute(st, &tr, &stmt, SQLDA_VERSION1, nullptr);
    std::string ods;
    if (api.dsql_fetch(st, &stmt, SQLDA_VERSION1, da) == 0)
        ods = std::to_string(vals[0]) + "." + std::to_string(vals[1]) + "/" + std::to_string(page);
    api.dsql_free_statement(st, &stmt, DSQL_drop);
    api.commit_transaction(st, &tr);
    api.detach_database(st, &att);
    if (st[0] == 1 && st[1])
        fail("detach", st);
    return ods;
}

std::string helperCycle(const std::string& text, const std::string& user, const std::string& pw,
                        const std::string& lib) {
    vordex::TFDScripts s;
    s._paramsConfig.Server_Port_Database = text;
    s._paramsConfig.User_Name = user;
    s._paramsConfig.Password = pw;
    s._paramsConfig.ClientLib = lib;
    s.setParamsConfig();
    return s.getVrsDB();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::string text = env("VORDEX_TEST_FB_HOST") + "/" + env("VORDEX_TEST_FB_PORT") + ":" +
                             env("VORDEX_TEST_FB_DB_DADOS");
    const std::string user = "SYSDBA";
    const std::string pw = env("VORDEX_TEST_FB_ADMIN_PASSWORD");
    const std::string lib = env("VORDEX_TEST_FB_CLIENT");
    setenv("VORDEX_ADMIN_PASSWORD", pw.c_str(), 1);
    const vordex::fb::ClientApi& api = vordex::fb::loadClient(lib);

    for (int i = 0; i < 10; ++i) { // warm-up
        bareCycle(api, text, user, pw);
        helperCycle(text, user, pw, lib);
    }
    using clock = std::chrono::steady_clock;
    std::vector<double> bare, helper;
    std::string a, b;
    for (int i = 0; i < rounds; ++i) { // interleaved, so drift hits both alike
        auto t0 = clock::now();
        a = bareCycle(api, text, user, pw);
        auto t1 = clock::now();
        b = helperCycle(text, user, pw, lib);
        auto t2 = clock::now();
        bare.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        helper.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const double mb = median(bare), mh = median(helper);
    std::printf("rounds %d; bare API answer %s; helper answer %s\n", rounds, a.c_str(), b.c_str());
    std::printf("bare API cycle    median %9.1f us\n", mb);
    std::printf("TFDScripts cycle  median %9.1f us\n", mh);
    std::printf("ratio helper/bare %.3f (goal <= 1.10)\n", mh / mb);
    return 0;
}
