// Times the window's load of its fields (station::loadFields) and
// `vordex-cli settings` (text and --json) on a ZOLT.INI of 10,000 keys against
// the floor: one parse of the same file, a single read of one key through the
// settings engine. Each round runs every path once, in an order that turns from
// round to round. Prints each path's median with its 10th and 90th
// percentiles and its ratio to the floor, in wall time and in the thread's CPU
// time, and the machine's load average.
// Goal: the load and `settings` each at most 1.5 of the floor (medians).
#include "cli/commands.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "station/fields.h"
#include "station/load.h"
#include "stats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

constexpr int kKeys = 10000;

// ZOLT.INI as an installation grown over years holds it: the tool's own keys
// and thousands of the ERP's, all in the section that `settings` lists in
// full, Windows-1252 text with accents, CR LF.
std::string settingsFile(const std::string& data) {
    std::string s = "[ZOLT]\r\nAno=2024\r\nSO_Servidor=LINUX\r\nServidor=127.0.0.1/3050\r\n"
                    "Caminho_Base_Dados=" +
                    data + "\r\n";
    for (int k = 4; k < kKeys - 1; ++k)
        s += "Parametro_" + std::to_string(k) +
             " = Configura\xE7\xE3o do m\xF3"
             "dulo n\xBA " +
             std::to_string(k) + "\r\n";
    s += "[ZOLT_CIDADES]\r\nCidades=N\r\n";
    return s;
}

using Clock = std::chrono::steady_clock;

// The CPU time of this thread, in ms: on a machine shared with other work it
// tells the work itself from the waits for a core.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Path {
    Path(const char* n, std::function<void()> w) : name(n), work(std::move(w)) {}
    const char* name;
    std::function<void()> work;
    std::vector<double> wall, cpu; // ms per run
    void run() {
        const double c0 = cpuMs();
        const auto t0 = Clock::now();
        work();
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        cpu.push_back(cpuMs() - c0);
    }
};

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (rounds < 1)
        return 2;
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("vordex-bench-settings-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string prog = folder.string() + "/";
    const std::string ini = prog + vordex::kSettingsFileName;
    {
        const std::string bytes = settingsFile(prog + "db/");
        if (!vordex::platform::writeFileAtomic(ini, bytes))
            return 1;
    }
    vordex::platform::setProgramDirOverride(prog);
    vordex::platform::setEnv("APPDATA", prog + "appdata");

    std::size_t sink = 0;
    std::vector<Path> paths;
    paths.emplace_back("floor: one parse",
                       [&] { sink += vordex::IniFile(ini).readString("ZOLT", "Ano", "").size(); });
    paths.emplace_back("window load", [&] {
        // As the window finds it: the program folder (each command ends its --dir).
        vordex::platform::setProgramDirOverride(prog);
        vordex::station::StationFields f;
        vordex::station::FieldSet loaded;
        vordex::station::loadFields(f, loaded);
        sink += f.edAno.size();
    });
    for (const bool json : {false, true})
        paths.emplace_back(json ? "settings --json" : "settings", [&, json] {
            std::ostringstream out, err;
            std::vector<std::string> args{"settings", "--dir", prog};
            if (json)
                args.push_back("--json");
            if (vordex::cli::run(args, out, err) != 0) {
                std::fprintf(stderr, "settings failed: %s\n", err.str().c_str());
                std::exit(1);
            }
            sink += out.str().size();
        });

    const double loadBefore = bench::loadAverage();
    for (auto& p : paths)
        p.work(); // warm-up: the file in the page cache, the code paged in
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < paths.size(); ++i)
            paths[(i + std::size_t(r)) % paths.size()].run();
    const double loadAfter = bench::loadAverage();

    std::printf("ZOLT.INI: %d keys, %ju bytes; %d rounds\n", kKeys,
                static_cast<std::uintmax_t>(fs::file_size(ini)), rounds);
    const double floorWall = bench::median(paths.front().wall);
    const double floorCpu = bench::median(paths.front().cpu);
    for (const auto& p : paths)
        std::printf("  %-17s wall %8.3f ms (p10 %8.3f, p90 %8.3f) ratio %.2f | cpu %8.3f ms "
                    "(p10 %8.3f, p90 %8.3f) ratio %.2f\n",
                    p.name, bench::median(p.wall), bench::quantile(p.wall, 0.1),
                    bench::quantile(p.wall, 0.9), bench::median(p.wall) / floorWall,
                    bench::median(p.cpu), bench::quantile(p.cpu, 0.1), bench::quantile(p.cpu, 0.9),
                    bench::median(p.cpu) / floorCpu);
    std::printf("load average %.2f before, %.2f after\n", loadBefore, loadAfter);
    std::printf("goal: window load and settings at most 1.50 of the floor (medians)\n");
    vordex::platform::setProgramDirOverride("");
    fs::remove_all(folder);
    return sink == 0 ? 1 : 0;
}
