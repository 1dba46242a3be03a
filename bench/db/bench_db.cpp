// Times one TFDScripts cycle (construct, setParamsConfig, getVrsDB, destroy)
// against the bare client API doing the same attach, query and detach, on the
// private server (eval "$(scripts/fbserver.sh start DIR)" first), and prints the
// ratio of the medians.
#include "bare.h"
#include "db/fb/client.h"
#include "db/fdscripts.h"
#include "stats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::bareCycle;
using bench::env;
using bench::median;

// Fills in the same connection text, user, password and client library as the bare cycle, applies
// them with setParamsConfig, then asks for the version. The object is destroyed on return, so its
// teardown falls inside the timing.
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

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    // The connection text has the form host/port:path, the same text both cycles receive.
    const std::string text = env("VORDEX_TEST_FB_HOST") + "/" + env("VORDEX_TEST_FB_PORT") + ":" +
                             env("VORDEX_TEST_FB_DB_DADOS");
    const std::string user = "SYSDBA";
    const std::string pw = env("VORDEX_TEST_FB_ADMIN_PASSWORD");
    const std::string lib = env("VORDEX_TEST_FB_CLIENT");
    setenv("VORDEX_ADMIN_PASSWORD", pw.c_str(), 1);
    // The client library is loaded once, outside every timed span.
    const vordex::fb::ClientApi& api = vordex::fb::loadClient(lib);

    // Ten untimed rounds of each cycle run first, so connection setup and caches do not weigh on
    // the first timings.
    for (int i = 0; i < 10; ++i) { // warm-up
        bareCycle(api, text, user, pw);
        helperCycle(text, user, pw, lib);
    }
    using clock = std::chrono::steady_clock;
    std::vector<double> bare, helper;
    // The last answer of each side is kept and printed, so a mismatch between the two shows beside
    // the timings.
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
    // A ratio above 1 means the helper is slower: 1100 us against 1000 us gives 1.100, exactly the
    // goal.
    std::printf("ratio helper/bare %.3f (goal <= 1.10)\n", mh / mb);
    return 0;
}
