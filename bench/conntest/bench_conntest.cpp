// Times one whole connection test (account check, connection, both version
// look-ups, the after-connect step, closing) against its floor: the least the
// same work takes through the bare client API, one service attachment that asks
// the accounts and the server version together and one attachment with the
// monitoring query. Needs the private server (eval "$(scripts/fbserver.sh start
// DIR)" first); prints the ratio of the medians.
#include "bare.h"
#include "conntest/run.h"
#include "db/connection.h"
#include "noview.h"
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

using namespace vordex;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 60;
    const bench::Station st = bench::station("vordex-bench");
    const std::string& host = st.host;
    const std::string& data = st.data;
    const std::string& admin = st.admin;
    const std::string& app = st.app;
    const std::string& lib = st.lib;
    const std::string& prog = st.prog;

    station::StationFields fields;
    fields.edAno = "2024";
    fields.edSO = "LINUX";
    fields.edServidor = fields.edServidorTABDEF = fields.edServidorFOTOS = host;
    fields.edCaminho = fields.edCaminhoTABDEF = fields.edCaminhoFOTOS = data;
    fields.edCaminhoDLL = lib;

    TFDConnection connection;
    connection.setParams(conntest::connectionParams(app));
    bench::NoView view;
    conntest::RunState state;
    auto wholeRun = [&] {
        conntest::ConnectionTestRun run(fields, connection, view, state);
        if (!run.run(conntest::Base::Dados)) {
            std::fprintf(stderr, "the run stopped at the client-library check\n");
            std::exit(1);
        }
    };

    const auto& api = vordex::fb::loadClient(lib);
    const std::string db = host + ":" + data + "ARQ2024/ZOLT2024.FDB";
    const std::string svc = host + ":service_mgr";
    auto floor = [&] {
        bench::bareService(api, svc, "SYSDBA", admin,
                           std::string{isc_info_svc_server_version, isc_info_svc_get_users},
                           isc_action_svc_display_user);
        bench::bareCycle(api, db, "IZHXKEZ3", app);
    };

    for (int i = 0; i < 5; ++i) { // warm-up; the first run also sets up the photos
        wholeRun();
        floor();
    }
    using clock = std::chrono::steady_clock;
    std::vector<double> runs, floors;
    for (int i = 0; i < rounds; ++i) { // interleaved, so drift hits both alike
        auto t0 = clock::now();
        wholeRun();
        auto t1 = clock::now();
        floor();
        auto t2 = clock::now();
        runs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        floors.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    platform::setProgramDirOverride("");
    std::filesystem::remove_all(prog);

    const double mr = bench::median(runs), mf = bench::median(floors);
    std::printf("rounds %d; server version %s\n", rounds, state.FsiglaCnxFireBird.c_str());
    std::printf("floor (1 service attachment, 1 attachment)  median %8.2f ms\n", mf);
    std::printf("whole connection test                        median %8.2f ms\n", mr);
    std::printf("ratio test/floor %.3f (goal <= 1.25)\n", mr / mf);
    return 0;
}
