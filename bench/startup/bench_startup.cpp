// Start-up benchmark: time from starting a program to its window shown and
// painted, for the tool (bench_startup_tool) and for a minimal Qt program with
// one empty window (bench_startup_floor), alternately on the same display, in
// one run. Prints the medians and their ratio; the goal is at most 1.30.
// A third program, a window with one label (bench_startup_label), is timed
// alongside as a reference: what drawing any text at all costs over the floor.
//
//   bench_startup [RUNS]     (default 9 runs of each, after one warm-up each)
//
// They run on the offscreen platform unless QT_QPA_PLATFORM says otherwise
// (QT_QPA_PLATFORM=xcb with DISPLAY set times them on that X display).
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string dir = argv[0];
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    const std::string tool = dir + "bench_startup_tool";
    const std::string floor = dir + "bench_startup_floor";
    const std::string label = dir + "bench_startup_label";

    timeToPainted(tool); // warm-up: libraries and fonts in the page cache
    timeToPainted(floor);
    timeToPainted(label);
    std::vector<double> toolTimes, floorTimes, labelTimes;
    for (int i = 0; i < runs; ++i) {
        toolTimes.push_back(timeToPainted(tool));
        floorTimes.push_back(timeToPainted(floor));
        labelTimes.push_back(timeToPainted(label));
    }
    const double t = median(toolTimes);
    const double f = median(floorTimes);
    const double l = median(labelTimes);
    std::printf("platform: %s, %d runs each (medians)\n", std::getenv("QT_QPA_PLATFORM"), runs);
    std::printf("tool main window shown and painted: %8.1f ms\n", t);
    std::printf("minimal Qt window shown and painted: %8.1f ms\n", f);
    std::printf("reference, a window with one label: %8.1f ms (%.2f of the minimal window)\n", l,
                l / f);
    std::printf("ratio: %.2f (goal: at most 1.30)\n", t / f);
    return 0;
}
