// POSIX implementation of the platform layer.
#include "platform/platform.h"

#include "common/strutil.h"
#include "platform/internal.h"
#include "platform/posixfd.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <ifaddrs.h>
#include <langinfo.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace vordex::platform {

using detail::withSeparator;

char pathSeparator() {
    return '/';
}

std::string detail::systemExecutablePath() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::optional<std::string> getEnv(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v)
        return std::nullopt;
    return std::string(v);
}

void setEnv(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

namespace {
std::string nonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string accountName() {
    struct passwd* pw = ::getpwuid(::geteuid());
    return (pw && pw->pw_name) ? std::string(pw->pw_name) : std::string();
}
} // namespace

std::string appDataValue() {
    if (auto v = nonEmptyEnv("APPDATA"); !v.empty())
        return v;
    if (auto v = nonEmptyEnv("XDG_CONFIG_HOME"); !v.empty())
        return v;
    if (auto home = nonEmptyEnv("HOME"); !home.empty())
        return withSeparator(home) + ".config";
    return {};
}

std::string userNameValue() {
    if (auto v = nonEmptyEnv("USERNAME"); !v.empty())
        return v;
    if (auto v = nonEmptyEnv("USER"); !v.empty())
        return v;
    return accountName();
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool dirExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDir(const std::string& path) {
    if (path.empty())
        return false;
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    return dirExists(path);
}

bool forceDirs(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    return dirExists(path);
}

namespace {
bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

} // namespace

bool copyFileNoOverwrite(const std::string& from, const std::string& to) {
    if (!fileExists(from) || fileExists(to) || dirExists(to))
        return false;
    auto bytes = readFile(from);
    if (!bytes)
        return false;
    Fd fd(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (fd.get() < 0)
        return false;
    bool ok = writeAll(fd.get(), *bytes) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

bool renameFile(const std::string& from, const std::string& to) {
    if (!fileExists(from) || fileExists(to) || dirExists(to))
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool removeDirTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(fs::path(path), ec);
    return !ec && !dirExists(path);
}

std::optional<std::vector<FolderEntry>> listFolderEntries(const std::string& dir) {
    if (dir.empty())
        return std::nullopt;
    const Dir d(::opendir(dir.c_str()));
    if (!d)
        return std::nullopt;
    std::vector<FolderEntry> out;
    while (const struct dirent* e = ::readdir(d.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        FolderEntry entry;
        entry.hidden = name[0] == '.';
        entry.name = std::move(name);
        out.push_back(std::move(entry));
    }
    return out;
}

std::optional<std::string> readFile(const std::string& path, std::string* why) {
    const auto fail = [&] {
        if (why)
            *why = std::strerror(errno);
        return std::nullopt;
    };
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail();
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail();
        if (n == 0)
            return bytes;
        bytes.append(buf, std::size_t(n));
    }
}

namespace {

// Temporary files of a write live beside the target as NAME.tmp-XXXXXX until
// they are renamed over it.
const char* const kTempInfix = ".tmp-";
constexpr std::size_t kTempSuffixSize = 6; // mkstemp's XXXXXX

// Leftovers of writes that were killed before their rename: every temporary
// file of this target that nobody holds locked any more. Only within the
// folder's turn (see FolderTurn).
void removeStaleTemporaries(const std::string& dir, const std::string& name) {
    const std::string prefix = name + kTempInfix;
    for (const auto& entry : listDir(dir)) {
        if (entry.size() != prefix.size() + kTempSuffixSize ||
            entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = dir + "/" + entry;
        const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0)
            continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
    }
}

// A rename is durable once the folder that holds the name is on disk too.
void syncDir(const std::string& dir) {
    const Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get()); // some file systems refuse; the data itself is already flushed
}

// The file written where it stands: for a folder in which no new file can be
// made, as the Windows functions do.
bool writeInPlace(const std::string& path, const std::string& bytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    bool ok = writeAll(fd.get(), bytes);
    ok = ok && ::ftruncate(fd.get(), off_t(bytes.size())) == 0;
    ok = ok && ::fsync(fd.get()) == 0;
    return fd.close() && ok;
}

mode_t currentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

} // namespace

namespace {

// The file a write replaces, and its folder.
struct Target {
    std::string path, dir, name;
};

// nullopt when `target` is a chain of links that loops.
std::optional<Target> targetOf(const std::string& target) {
    // A symbolic link stays a link: the file at the end of its chain is
    // replaced, or made when it is missing (a link to a file not there yet).
    const auto path = writeTarget(target);
    if (!path)
        return std::nullopt;
    Target t;
    t.path = *path;
    const auto slash = t.path.rfind('/');
    t.dir = slash == std::string::npos ? std::string(".") : t.path.substr(0, slash);
    if (t.dir.empty())
        t.dir = "/";
    t.name = slash == std::string::npos ? t.path : t.path.substr(slash + 1);
    return t;
}

// The turn of one update among the writes of this program to the files of one
// folder: an exclusive lock on the folder itself, held while the object lives.
// Without it (a folder that cannot be opened for reading, a file system
// without flock) the write goes on alone, and removes no leftovers, since it
// cannot tell them from the temporary files of writes under way.
class FolderTurn {
public:
    explicit FolderTurn(const std::string& dir)
        : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_.get() >= 0 && ::flock(fd_.get(), LOCK_EX) != 0)
            if (errno != EINTR)
                fd_ = Fd();
    }
    bool held() const { return fd_.get() >= 0; }

private:
    Fd fd_;
};

bool replaceFile(const Target& t, const std::string& bytes, const FolderTurn& turn) {
    if (!dirExists(t.dir))
        return false;
    struct stat old {};
    const bool had = ::stat(t.path.c_str(), &old) == 0;
    // A file without any write permission is read-only, also for root (as the
    // read-only attribute is for an administrator on Windows).
    if (had && (access(t.path.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0))
        return false;
    // Every write makes and renames its temporary file within its turn, so
    // within ours no temporary file of a live write is there to be taken.
    if (turn.held())
        removeStaleTemporaries(t.dir, t.name);
    std::string tmp = t.path + kTempInfix + std::string(kTempSuffixSize, 'X');
    std::vector<char> tmpName(tmp.begin(), tmp.end());
    tmpName.push_back('\0');
    Fd fd(::mkstemp(tmpName.data()));
    if (fd.get() < 0) {
        if (had && (errno == EACCES || errno == EPERM))
            return writeInPlace(t.path, bytes);
        return false;
    }
    // Also locked until renamed, for a write that could not take its turn.
    ::flock(fd.get(), LOCK_EX);
    bool ok = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // The new file keeps the owner of the old one, as a write in place would
    // (best effort: only a privileged process may give a file away).
    if (ok && had) {
        const bool owned = ::fchown(fd.get(), old.st_uid, old.st_gid) == 0;
        (void)owned;
    }
    if (ok)
        ::fchmod(fd.get(), had ? (old.st_mode & 07777) : (0666 & ~currentUmask()));
    ok = ok && ::rename(tmpName.data(), t.path.c_str()) == 0;
    if (ok)
        syncDir(t.dir);
    else
        ::unlink(tmpName.data());
    return fd.close() && ok;
}

} // namespace

bool writeFileAtomic(const std::string& target, const std::string& bytes) {
    const auto t = targetOf(target);
    if (!t)
        return false;
    const FolderTurn turn(t->dir);
    const ExitGuard whole; // an end asked for now waits for the rename
    return replaceFile(*t, bytes, turn);
}

bool updateFileAtomic(
    const std::string& target,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& change) {
    const auto t = targetOf(target);
    if (!t)
        return false;
    const FolderTurn turn(t->dir);
    const ExitGuard whole; // an end asked for now waits for the rename
    std::optional<std::string> current;
    if (fileExists(t->path)) {
        current = readFile(t->path);
        if (!current)
            return false;
    }
    const auto next = change(current);
    return !next || replaceFile(*t, *next, turn);
}

bool isWritable(const std::string& path) {
    return access(path.c_str(), W_OK) == 0;
}

std::string computerName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return {};
    std::string name(buf);
    name = name.substr(0, name.find('.'));
    if (name.size() > 15)
        name.resize(15);
    return name;
}

std::string userName() {
    const std::string name = accountName();
    if (name.empty() || name.size() > 19)
        return "Unknown";
    return name;
}

std::string ownIpv4() {
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    std::string result, loopback;
    for (auto* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        auto* sin = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
        ::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
        if (a->ifa_flags & IFF_LOOPBACK) {
            if (loopback.empty())
                loopback = text;
        } else if (result.empty()) {
            result = text;
        }
    }
    ::freeifaddrs(list);
    return result.empty() ? loopback : result;
}

std::string fileVersion() {
#ifdef VORDEX_FILE_VERSION
    return VORDEX_FILE_VERSION;
#else
    return "0.0.0.0";
#endif
}

bool debuggerAttached() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

namespace {
int gTermPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    const ssize_t n = ::write(gTermPipe[1], &byte, 1); // full pipe: one is pending already
    (void)n;
    errno = saved;
}
} // namespace

namespace {
bool catchTerminationSignals() {
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &sa, nullptr) == 0 && ::sigaction(SIGTERM, &sa, nullptr) == 0 &&
           ::sigaction(SIGHUP, &sa, nullptr) == 0;
}
} // namespace

int terminationRequests() {
    static const int fd = [] {
        if (::pipe2(gTermPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        return catchTerminationSignals() ? gTermPipe[0] : -1;
    }();
    return fd;
}

void keepTerminationRequests() {
    if (gTermPipe[0] >= 0)
        catchTerminationSignals();
}

bool takeTerminationRequests() {
    if (gTermPipe[0] < 0)
        return false;
    char buf[64];
    bool any = false;
    while (::read(gTermPipe[0], buf, sizeof buf) > 0)
        any = true;
    return any;
}

void endOnTerminationSignals(std::function<void(int status)> last) {
    sigset_t asked;
    sigemptyset(&asked);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&asked, sig);
    ::pthread_sigmask(SIG_BLOCK, &asked, nullptr);
    std::thread([asked, last = std::move(last)] {
        int sig = 0;
        while (::sigwait(&asked, &sig) != 0) {
        }
        detail::endProcess(128 + sig, last);
    }).detach();
}

void disableCoreDumps() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

bool coreDumpsDisabled() {
    rlimit core{};
    return ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0 &&
           ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

std::vector<std::string> programArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void useUtf8Console() {}

void restoreConsole() {}

namespace {
// The terminal's settings while a hidden line is read; put back by the read
// or, when the program ends during it, by restoreTerminalEcho.
std::atomic<bool> echoOff{false};
struct termios echoSaved {};
} // namespace

bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> readHiddenLine(const std::string& prompt) {
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &echoSaved) != 0)
        return std::nullopt;
    struct termios hidden = echoSaved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) != 0)
        return std::nullopt;
    echoOff = true;
    std::string line;
    bool whole = false;
    for (char c;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 1 && c != '\n') {
            line += c;
            continue;
        }
        whole = n == 1;
        break;
    }
    restoreTerminalEcho();
    if (!whole)
        return std::nullopt;
    return line;
}

void restoreTerminalEcho() {
    if (echoOff.exchange(false))
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoSaved);
}

void useUtf8Ctype() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* ctype = std::setlocale(LC_CTYPE, "");
        const std::string codeset = ctype ? ::nl_langinfo(CODESET) : "";
        if (codeset != "UTF-8" && codeset != "utf8")
            std::setlocale(LC_CTYPE, "C.UTF-8");
    });
}

int runProcess(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // The program gets the signals that this one may take in a thread.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vordex::platform
