// Times the tool's paths over a slow link: between the tool and the private
// server sits a relay that delays every chunk (25 ms each way unless told), and
// counts connections and round trips. For each base, interleaved: the Test run
// (the window's core path), `vordex-cli check` and `vordex-cli diagnose`, each
// against its floor, the same work done bare through the same relay. Then the
// whole station at 25 and 75 ms each way: `check` of the three bases, and the
// window's three Test clicks (one base each), against the floor of one
// services attachment and the slowest base's attachment. Needs the private
// server (eval "$(scripts/fbserver.sh start DIR)" first).
//   bench_slowlink [ROUNDS [DELAY_MS_EACH_WAY]]
#include "bare.h"
#include "cli/check.h"
#include "cli/diagnose.h"
#include "conntest/run.h"
#include "db/connection.h"
#include "db/provisioning.h"
#include "noview.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "station.h"
#include "stats.h"
#include "support/delayrelay.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vordex;
using clock_type = std::chrono::steady_clock;

// One path timed against its floor, with what the relay counted for each.
struct Row {
    Row(std::string n, std::string fn, std::function<void()> t, std::function<void()> f)
        : name(std::move(n)), floorName(std::move(fn)), tool(std::move(t)), floor(std::move(f)) {}
    std::string name, floorName;
    std::function<void()> tool, floor;
    std::vector<double> toolMs, floorMs;
    std::vector<double> toolConn, toolRt, floorConn, floorRt;
    std::vector<double> toolHs, floorHs;                  // handshakes, see handshakes()
    std::vector<std::uint64_t> toolPerConn, floorPerConn; // of the last round
};

// The link delays, each way, at which the whole station is timed.
constexpr std::chrono::milliseconds kStationDelays[] = {std::chrono::milliseconds(25),
                                                        std::chrono::milliseconds(75)};

// One piece of work: its time, and the connections and round trips that the
// relay carried for it.
struct Measure {
    double ms = 0, conn = 0, rt = 0, hs = 0;
    Measure operator+(const Measure& o) const {
        return {ms + o.ms, conn + o.conn, rt + o.rt, hs + o.hs};
    }
};

// A station path timed against its floor, one measure of each per round.
struct StationRow {
    std::string name, floorName;
    std::vector<Measure> tool, floor;
};

// The TCP handshakes that a real link charges one after another, of these
// connections: one opened while the first of its group is still open and
// within half a round trip of it, both carrying work, was opened together
// with it, and their handshakes overlap. Connections made one after another
// (the next opened after the previous one's attachment, a round trip later or
// more, or after it ended, or after a bare connect) each count, as the
// connections did before.
double handshakes(const std::vector<vordex::test::DelayRelay::Span>& spans, double rttMs) {
    double n = 0;
    vordex::test::DelayRelay::Span group;
    for (const auto& c : spans)
        if (n == 0 || c.accepted >= group.ended || c.roundTrips == 0 || group.roundTrips == 0 ||
            std::chrono::duration<double, std::milli>(c.accepted - group.accepted).count() >
                rttMs / 2) {
            ++n;
            group = c;
        }
    return n;
}

// A line of the tables: medians of the tool and of its floor, the ratio, and
// the ratio with each handshake (`ht`, `hf`) costing a round trip `rtt`, as on
// a real link.
void printLine(const std::string& name, double mt, double mf, double ct, double cf, double rt,
               double rf, double ht, double hf, double rtt, const std::string& floorName) {
    const double withHandshakes = (mt + ht * rtt) / (mf + hf * rtt);
    std::printf("%-18s %9.1f %9.1f %6.3f %4.0f/%-4.0f %4.0f/%-4.0f %4.0f/%-4.0f %8.3f  %s\n",
                name.c_str(), mt, mf, mt / mf, ct, cf, rt, rf, ht, hf, withHandshakes,
                floorName.c_str());
}

void printHeader() {
    std::printf("%-18s %9s %9s %6s %9s %9s %9s %8s  %s\n", "path", "tool ms", "floor ms", "ratio",
                "conn t/f", "rt t/f", "hs t/f", "ratio+hs", "floor");
}

// A TCP connection opened and closed, as the port step does.
void bareConnect(std::uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "bare connect to the relay failed\n");
        std::exit(1);
    }
    ::close(s);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::chrono::milliseconds delay(argc > 2 ? std::atoi(argv[2]) : 25);
    if (rounds < 1 || delay.count() < 0) {
        std::fprintf(stderr, "usage: bench_slowlink [ROUNDS [DELAY_MS_EACH_WAY]]\n");
        return 2;
    }

    // The station names the relay, not the server.
    vordex::test::DelayRelay relay(
        static_cast<std::uint16_t>(std::atoi(bench::env("VORDEX_TEST_FB_PORT").c_str())), delay);
    platform::setEnv("VORDEX_TEST_FB_PORT", std::to_string(relay.port()));
    const bench::Station st = bench::station("vordex-bench-slowlink");
    const std::string& host = st.host;
    const std::string& data = st.data;
    {
        IniFile ini(st.prog + "ZOLT.INI");
        for (const char* key : {"ServidorTABDEF", "ServidorFOTOS"})
            ini.writeString("ZOLT", key, host);
        for (const char* key : {"Caminho_Base_Dados_TABDEF", "Caminho_Base_Fotos"})
            ini.writeString("ZOLT", key, data);
    }

    station::StationFields fields;
    fields.edAno = "2024";
    fields.edSO = "LINUX";
    fields.edServidor = fields.edServidorTABDEF = fields.edServidorFOTOS = host;
    fields.edCaminho = fields.edCaminhoTABDEF = fields.edCaminhoFOTOS = data;
    fields.edCaminhoDLL = st.lib;

    const auto& api = fb::loadClient(st.lib);
    const std::string svc = host + ":service_mgr";
    provisionAppAccount(host + ":" + data + "ARQ2024/ZOLT2024.FDB", st.lib);

    struct BaseCase {
        conntest::Base base;
        const char* name;
        std::string file;
    };
    const std::vector<BaseCase> bases = {
        {conntest::Base::Dados, "dados", "ARQ2024/ZOLT2024.FDB"},
        {conntest::Base::Tabdef, "tabdef", "TABDEF/TABDEF.FDB"},
        {conntest::Base::Fotos, "fotos", "FOTOS/ZOLTFOTOS.FDB"},
    };

    TFDConnection connection;
    connection.setParams(conntest::connectionParams(st.app));
    bench::NoView view;
    conntest::RunState state;
    // The work of the rows, each written once.
    auto testRun = [&](station::StationFields& f, conntest::Base base) {
        conntest::ConnectionTestRun run(f, connection, view, state);
        if (!run.run(base)) {
            std::fprintf(stderr, "the run stopped at the client-library check\n");
            std::exit(1);
        }
    };
    auto check = [](std::vector<conntest::Base> asked) {
        cli::CheckOptions o;
        o.bases = std::move(asked);
        if (!cli::runCheck(o).ok()) {
            std::fprintf(stderr, "check failed\n");
            std::exit(1);
        }
    };
    // The Test run's service attachment: the accounts and the version together.
    auto bareAccountStep = [&] {
        bench::bareService(api, svc, "SYSDBA", st.admin,
                           std::string{isc_info_svc_get_users, isc_info_svc_server_version},
                           isc_action_svc_display_user);
    };
    // check's service attachment: the version.
    auto bareVersionStep = [&] {
        bench::bareService(api, svc, "IZHXKEZ3", st.app, isc_info_svc_server_version);
    };
    auto bareBase = [&](const std::string& db) { bench::bareCycle(api, db, "IZHXKEZ3", st.app); };

    std::vector<Row> rows;
    for (const BaseCase& b : bases) {
        const std::string db = host + ":" + data + b.file;
        // The Test run: the account check as the administrator, the connection,
        // the version look-ups, the after-connect step. Its floor: one service
        // attachment asking the accounts and the version together, one
        // attachment with the monitoring query.
        rows.emplace_back(
            std::string("Test run ") + b.name, "1 svc (users+version), 1 att (query)",
            [&, b] {
                station::StationFields f = fields; // the photos set-up may change them
                testRun(f, b.base);
            },
            [&, db] {
                bareAccountStep();
                bareBase(db);
            });
        // check: the same run without the account check or the records. Its
        // floor: one service attachment for the version, one attachment.
        rows.emplace_back(
            std::string("check ") + b.name, "1 svc (version), 1 att (query)",
            [&, b] { check({b.base}); },
            [&, db] {
                bareVersionStep();
                bareBase(db);
            });
        // diagnose: the port step's TCP connection, the service step, the
        // base step. Its floor: the same, bare.
        rows.emplace_back(
            std::string("diagnose ") + b.name, "1 tcp, 1 svc (version), 1 att (query)",
            [b] {
                cli::DiagnoseOptions o;
                o.bases = {b.base};
                const auto r = cli::runDiagnose(o);
                if (r.front().failed()) {
                    std::fprintf(stderr, "the diagnosis failed at %s: %s\n",
                                 r.front().steps.back().id.c_str(),
                                 r.front().steps.back().cause.c_str());
                    std::exit(1);
                }
            },
            [&, db] {
                bareConnect(relay.port());
                bareVersionStep();
                bareBase(db);
            });
    }

    for (Row& r : rows) { // warm-up; the first Test run also sets up the photos
        r.tool();
        r.floor();
    }
    const double loadBefore = bench::loadAverage();
    const double rtt = 2.0 * static_cast<double>(delay.count());
    auto timed = [&](const std::function<void()>& f, std::vector<double>& ms,
                     std::vector<double>& conn, std::vector<double>& rt, std::vector<double>& hs,
                     std::vector<std::uint64_t>& perConn) {
        const auto c0 = relay.counts();
        const auto t0 = clock_type::now();
        f();
        const auto t1 = clock_type::now();
        const auto d = relay.counts() - c0;
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        conn.push_back(static_cast<double>(d.connections));
        rt.push_back(static_cast<double>(d.roundTrips));
        perConn = relay.roundTripsOf(c0.connections, c0.connections + d.connections);
        hs.push_back(
            handshakes(relay.spansOf(c0.connections, c0.connections + d.connections), rtt));
    };
    for (int i = 0; i < rounds; ++i) // interleaved, so drift hits both alike
        for (Row& r : rows) {
            timed(r.tool, r.toolMs, r.toolConn, r.toolRt, r.toolHs, r.toolPerConn);
            timed(r.floor, r.floorMs, r.floorConn, r.floorRt, r.floorHs, r.floorPerConn);
        }
    // The whole station at each link delay: `check` of the three bases, and
    // one window's three Test clicks, one base each. The floor: one services
    // attachment (check's for the version; the Test run's for the accounts
    // and the version, the account step) and the slowest base's attachment,
    // each measured bare in the same round.
    double stationRtt = 0; // of the delay the relay has now
    auto measure = [&](const std::function<void()>& f) {
        const auto c0 = relay.counts();
        const auto t0 = clock_type::now();
        f();
        const auto t1 = clock_type::now();
        const auto d = relay.counts() - c0;
        return Measure{
            std::chrono::duration<double, std::milli>(t1 - t0).count(),
            static_cast<double>(d.connections), static_cast<double>(d.roundTrips),
            handshakes(relay.spansOf(c0.connections, c0.connections + d.connections), stationRtt)};
    };
    std::vector<conntest::Base> allBases;
    for (const BaseCase& b : bases)
        allBases.push_back(b.base);
    const std::string checkFloorName = "1 svc (version), slowest base's att";
    const std::string testFloorName = "1 svc (users+version), slowest base's att";
    struct StationRun {
        std::chrono::milliseconds delay;
        std::vector<StationRow> rows; // check, the clicks' sum, each click
    };
    std::vector<StationRun> stationRuns;
    for (const auto d : kStationDelays) {
        StationRun run{d,
                       {{"check 3 bases", checkFloorName, {}, {}},
                        {"Test 3 clicks, sum", testFloorName, {}, {}}}};
        for (const BaseCase& b : bases)
            run.rows.push_back({std::string("Test click ") + b.name, testFloorName, {}, {}});
        stationRuns.push_back(std::move(run));
    }
    for (int i = 0; i < rounds; ++i)
        for (StationRun& run : stationRuns) {
            relay.setDelay(run.delay);
            stationRtt = 2.0 * static_cast<double>(run.delay.count());
            const Measure account = measure(bareAccountStep);
            const Measure version = measure(bareVersionStep);
            Measure slowest;
            for (const BaseCase& b : bases) {
                const Measure m = measure([&] { bareBase(host + ":" + data + b.file); });
                if (m.ms > slowest.ms)
                    slowest = m;
            }
            run.rows[0].tool.push_back(measure([&] { check(allBases); }));
            run.rows[0].floor.push_back(version + slowest);
            station::StationFields f = fields; // one window, three clicks
            Measure clicks;
            for (std::size_t k = 0; k < bases.size(); ++k) {
                const Measure m = measure([&] { testRun(f, bases[k].base); });
                run.rows[2 + k].tool.push_back(m);
                run.rows[2 + k].floor.push_back(account + slowest);
                clicks = clicks + m;
            }
            run.rows[1].tool.push_back(clicks);
            run.rows[1].floor.push_back(account + slowest);
        }
    relay.setDelay(delay);
    const double loadAfter = bench::loadAverage();
    platform::setProgramDirOverride("");
    std::filesystem::remove_all(st.prog);

    std::printf("rounds %d; link delay %lld ms each way (round trip %.0f ms); load average "
                "%.2f before, %.2f after\n",
                rounds, static_cast<long long>(delay.count()), rtt, loadBefore, loadAfter);
    printHeader();
    for (const Row& r : rows)
        printLine(r.name, bench::median(r.toolMs), bench::median(r.floorMs),
                  bench::median(r.toolConn), bench::median(r.floorConn), bench::median(r.toolRt),
                  bench::median(r.floorRt), bench::median(r.toolHs), bench::median(r.floorHs), rtt,
                  r.floorName);
    std::printf("goal: each ratio <= 1.25\n");
    auto list = [](const std::vector<std::uint64_t>& v) {
        std::string s;
        for (const auto n : v)
            s += (s.empty() ? "" : " ") + std::to_string(n);
        return s;
    };
    std::printf("round trips per connection, in order (0: a bare TCP connect), last round:\n");
    for (const Row& r : rows)
        std::printf("%-18s tool [%s]  floor [%s]\n", r.name.c_str(), list(r.toolPerConn).c_str(),
                    list(r.floorPerConn).c_str());

    auto median = [](const std::vector<Measure>& v, double Measure::*field) {
        std::vector<double> values;
        for (const Measure& m : v)
            values.push_back(m.*field);
        return bench::median(values);
    };
    for (const StationRun& run : stationRuns) {
        const double runRtt = 2.0 * static_cast<double>(run.delay.count());
        std::printf("\nthe whole station, link delay %lld ms each way (round trip %.0f ms):\n",
                    static_cast<long long>(run.delay.count()), runRtt);
        printHeader();
        for (const StationRow& r : run.rows)
            printLine(r.name, median(r.tool, &Measure::ms), median(r.floor, &Measure::ms),
                      median(r.tool, &Measure::conn), median(r.floor, &Measure::conn),
                      median(r.tool, &Measure::rt), median(r.floor, &Measure::rt),
                      median(r.tool, &Measure::hs), median(r.floor, &Measure::hs), runRtt,
                      r.floorName);
    }
    std::printf("goal: check 3 bases <= 1.30 (ratio+hs) at each delay; a click tests one base, "
                "each against the same floor, their sum for comparison\n");
    return 0;
}
