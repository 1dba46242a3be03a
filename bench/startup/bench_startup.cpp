// Start-up benchmark: time from starting a program to its window shown and
// painted. The floor is the tool's own main form built by uic and shown bare
// (bench_startup_form); the tool (bench_startup_tool) is timed against it, the
// goal being at most 1.15. An empty window (bench_startup_empty) and a window
// with one label (bench_startup_label) are timed beside them as references.
// All four run interleaved on the same display in one run, each round in a
// different order; the medians are compared.
//
//   bench_startup [RUNS]     (default 15 runs of each, after one warm-up each)
//
// They run on the offscreen platform unless QT_QPA_PLATFORM says otherwise
// (QT_QPA_PLATFORM=xcb with DISPLAY set times them on that X display).
#include "stats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using bench::loadAverage;
using bench::median;

// Milliseconds from starting `program` to its "painted" line; the program is
// then waited for by its process id.
double timeToPainted(const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        std::exit(1);
    }
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    const auto painted = Clock::now();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (line != "painted" || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not report a painted window\n", program.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(painted - start).count();
}

constexpr double kGoal = 1.15;

struct Program {
    const char* name;
    const char* what;
    std::vector<double> times;
};

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string dir = argv[0];
    dir = dir.substr(0, dir.find_last_of('/') + 1);

    // The tool first, the floor second: the lines below name them so.
    Program programs[] = {
        {"bench_startup_tool", "tool main window", {}},
        {"bench_startup_form", "its form, bare (floor)", {}},
        {"bench_startup_empty", "empty Qt window", {}},
        {"bench_startup_label", "window with one label", {}},
    };
    constexpr int kCount = sizeof programs / sizeof programs[0];
    const double loadBefore = loadAverage();
    for (Program& p : programs) // warm-up: libraries and fonts in the page cache
        timeToPainted(dir + p.name);
    for (int i = 0; i < runs; ++i)
        for (int k = 0; k < kCount; ++k) {
            Program& p = programs[(i + k) % kCount];
            p.times.push_back(timeToPainted(dir + p.name));
        }

    std::printf("platform: %s, %d interleaved runs each (medians; min-max), load %.2f -> %.2f\n",
                std::getenv("QT_QPA_PLATFORM"), runs, loadBefore, loadAverage());
    const double floor = median(programs[1].times);
    for (const Program& p : programs) {
        const auto [lo, hi] = std::minmax_element(p.times.begin(), p.times.end());
        std::printf("%-24s shown and painted: %7.1f ms (%6.1f-%6.1f), %.2f of the floor\n", p.what,
                    median(p.times), *lo, *hi, median(p.times) / floor);
    }
    const double tool = median(programs[0].times);
    std::printf("reference ratios: tool %.2f, form %.2f of the empty window; tool %.2f of the "
                "one-label window\n",
                tool / median(programs[2].times), floor / median(programs[2].times),
                tool / median(programs[3].times));
    std::printf("ratio: %.2f of the form floor (goal: at most %.2f)\n", tool / floor, kGoal);
    return 0;
}
