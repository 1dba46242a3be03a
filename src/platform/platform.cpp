// The parts of the platform interface that are the same on every system,
// written over the system's own calls.
#include "platform/platform.h"

#include "platform/internal.h"

#include "common/strutil.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace vordex::platform {

namespace detail {

std::string withSeparator(std::string dir) {
    if (dir.empty() || !isSeparator(dir.back()))
        dir += pathSeparator();
    return dir;
}

} // namespace detail

namespace {

// The guards that live and whether the process is ending.
struct ExitTurn {
    std::mutex mutex;
    std::condition_variable changed;
    int guards = 0;
    bool ending = false;
};

ExitTurn& exitTurn() {
    static ExitTurn t;
    return t;
}

// Guards of the calling thread: one made within another never waits.
thread_local int tGuards = 0;

} // namespace

ExitGuard::ExitGuard() {
    ExitTurn& t = exitTurn();
    std::unique_lock lock(t.mutex);
    if (tGuards == 0)
        t.changed.wait(lock, [&t] { return !t.ending; });
    ++t.guards;
    ++tGuards;
}

ExitGuard::~ExitGuard() {
    ExitTurn& t = exitTurn();
    std::lock_guard lock(t.mutex);
    --t.guards;
    --tGuards;
    t.changed.notify_all();
}

void detail::endProcess(int status, const std::function<void(int)>& last) {
    ExitTurn& t = exitTurn();
    {
        std::unique_lock lock(t.mutex);
        if (t.ending) // another request is ending it already
            for (;;)
                t.changed.wait(lock);
        t.ending = true;
        t.changed.wait(lock, [&t] { return t.guards == 0; });
    }
    if (last)
        last(status);
    // Nothing else runs: no static destructor or library clean-up under
    // threads that still wait in a library.
    std::_Exit(status);
}

namespace {

// The folder and executable name that setProgramDirOverride put in place of
// the real ones; an empty folder means none.
struct Override {
    std::mutex mutex;
    std::string dir;
    std::string exeName;
};

Override& programOverride() {
    static Override o;
    return o;
}

} // namespace

std::string executablePath() {
    {
        Override& o = programOverride();
        std::lock_guard lock(o.mutex);
        if (!o.dir.empty())
            return o.dir + o.exeName;
    }
    return detail::systemExecutablePath();
}

std::string programDir() {
    {
        Override& o = programOverride();
        std::lock_guard lock(o.mutex);
        if (!o.dir.empty())
            return o.dir;
    }
    const std::string exe = executablePath();
    const auto sep = std::find_if(exe.rbegin(), exe.rend(), detail::isSeparator);
    if (sep == exe.rend())
        return std::string(".") + pathSeparator();
    return std::string(exe.begin(), sep.base());
}

void setProgramDirOverride(const std::string& dir, const std::string& exeName) {
    Override& o = programOverride();
    std::lock_guard lock(o.mutex);
    o.dir = dir.empty() ? std::string() : detail::withSeparator(dir);
    o.exeName = exeName;
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    if (const auto entries = listFolderEntries(dir))
        for (const FolderEntry& e : *entries)
            names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> findNoCase(const std::string& dir, const std::string& name) {
    const std::string d = detail::withSeparator(dir.empty() ? std::string(".") : dir);
    const std::vector<std::string> entries = listDir(d);
    for (const auto& entry : entries)
        if (entry == name)
            return d + entry;
    for (const auto& entry : entries)
        if (strutil::equalNoCase(entry, name))
            return d + entry;
    // A folder that may be entered but not listed still holds the exact name.
    if (entries.empty() && (fileExists(d + name) || dirExists(d + name)))
        return d + name;
    return std::nullopt;
}

std::optional<std::string> writeTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path at(path);
    for (int links = 0;; ++links) {
        std::error_code ec;
        if (!fs::is_symlink(at, ec))
            return at.string();
        if (links == kMaxLinkChain)
            return std::nullopt;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            return std::nullopt;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
}

} // namespace vordex::platform
