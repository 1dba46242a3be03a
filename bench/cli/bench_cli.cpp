// Times a full diagnosis of a healthy server (every step) against its floor:
// the same service attachment and database attachment, with the same
// queries, through the bare client API. Then, as root, a diagnosis against a
// port that drops packets (a private network namespace), against the sum of
// the bounds of the steps it ran. Needs the private server
// (eval "$(scripts/fbserver.sh start DIR)" first); prints the ratio of the
// medians.
#include "bare.h"
#include "cli/diagnose.h"
#include "db/provisioning.h"
#include "net/netns.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "station.h"
#include "stats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vordex;
using clock_type = std::chrono::steady_clock;

double ms(clock_type::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 60;
    const bench::Station st = bench::station("vordex-bench-cli");
    const std::string& host = st.host;
    const std::string& data = st.data;
    const std::string& app = st.app;
    const std::string& lib = st.lib;
    const std::string& prog = st.prog;

    // A healthy station: the system's account exists on the server, as the
    // first Test run (or check --provision) leaves it.
    provisionAppAccount(host + ":" + data + "ARQ2024/ZOLT2024.FDB", lib);

    cli::DiagnoseOptions options;
    options.bases = {conntest::Base::Dados};
    auto diagnosis = [&] {
        const auto r = cli::runDiagnose(options);
        if (r.front().failed()) {
            std::fprintf(stderr, "the diagnosis of the healthy server failed at %s: %s\n",
                         r.front().steps.back().id.c_str(), r.front().steps.back().cause.c_str());
            std::exit(1);
        }
    };
    const auto& api = vordex::fb::loadClient(lib);
    const std::string db = host + ":" + data + "ARQ2024/ZOLT2024.FDB";
    auto floor = [&] {
        bench::bareService(api, host + ":service_mgr", "IZHXKEZ3", app,
                           isc_info_svc_server_version);
        bench::bareCycle(api, db, "IZHXKEZ3", app);
    };

    for (int i = 0; i < 5; ++i) { // warm-up
        diagnosis();
        floor();
    }
    std::vector<double> runs, floors;
    for (int i = 0; i < rounds; ++i) { // interleaved, so drift hits both alike
        const auto t0 = clock_type::now();
        diagnosis();
        const auto t1 = clock_type::now();
        floor();
        const auto t2 = clock_type::now();
        runs.push_back(ms(t1 - t0));
        floors.push_back(ms(t2 - t1));
    }
    const double mr = bench::median(runs), mf = bench::median(floors);
    std::printf("rounds %d\n", rounds);
    std::printf("floor (1 service attachment, 1 attachment)  median %8.2f ms\n", mf);
    std::printf("full diagnosis (9 steps)                     median %8.2f ms\n", mr);
    std::printf("ratio diagnosis/floor %.3f (goal <= 1.5)\n", mr / mf);

    if (auto why = test::PrivateNetwork::unavailable()) {
        std::printf("dropping port: not measured (%s)\n", why->c_str());
    } else {
        test::PrivateNetwork net;
        net.dropTcpPort(3050);
        IniFile(prog + "ZOLT.INI").writeString("ZOLT", "Servidor", "127.0.0.1/3050");
        options.networkBound = std::chrono::seconds(2);
        const auto t0 = clock_type::now();
        const auto r = cli::runDiagnose(options);
        const double took = ms(clock_type::now() - t0);
        std::int64_t bounds = 0;
        for (const auto& p : r.front().steps)
            bounds += p.boundMs;
        std::printf("dropping port: stopped at %s after %.0f ms; sum of the bounds of its steps "
                    "%lld ms: %s\n",
                    r.front().steps.back().id.c_str(), took, static_cast<long long>(bounds),
                    took <= static_cast<double>(bounds) ? "within" : "OVER");
    }
    platform::setProgramDirOverride("");
    std::filesystem::remove_all(prog);
    return 0;
}
