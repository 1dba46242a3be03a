// The operating system, behind one interface. Everything outside this folder
// reaches files, processes, the environment and sockets only through here.
// Paths and texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vordex::platform {

// The native folder separator: '\\' on Windows, '/' elsewhere.
char pathSeparator();

// Full path of the running executable, and its folder with a trailing separator.
std::string executablePath();
std::string programDir();

// Overrides what executablePath()/programDir() report (tests and the demo run
// the program "as if" installed in another folder, as the executable `exeName`).
// An empty `dir` restores the real ones.
void setProgramDirOverride(const std::string& dir, const std::string& exeName = "vordex");

// Environment variable; nullopt when unset.
std::optional<std::string> getEnv(const std::string& name);
void setEnv(const std::string& name, const std::optional<std::string>& value);

// The user's application-data folder as the APPDATA variable gives it on
// Windows. POSIX: APPDATA when set and not empty, else XDG_CONFIG_HOME when not
// empty, else $HOME/.config; "" when none of them is known. Not created.
std::string appDataValue();
// The logged-on user as the USERNAME variable gives it on Windows. POSIX:
// USERNAME when set and not empty, else USER, else the account of the process.
std::string userNameValue();

bool fileExists(const std::string& path);
bool dirExists(const std::string& path);
// Creates one folder (its parent must exist). True when it exists afterwards.
bool createDir(const std::string& path);
// Creates a folder with every missing parent. True when it exists afterwards.
bool forceDirs(const std::string& path);
// Copies a file, refusing to overwrite an existing target.
bool copyFileNoOverwrite(const std::string& from, const std::string& to);
// Renames/moves a file; fails when the target exists.
bool renameFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
// Deletes a folder with everything under it.
bool removeDirTree(const std::string& path);
struct FolderEntry {
    std::string name;
    bool hidden = false; // POSIX: the name begins with "."
    bool system = false; // POSIX: never
};

// Entries of a folder, files and folders, in the file system's order, without
// "." and "..". nullopt when the folder cannot be read. The one lister of the
// layer: everything else that lists a folder goes through it.
std::optional<std::vector<FolderEntry>> listFolderEntries(const std::string& dir);
// Names (not paths) of the entries of a folder, sorted; empty when unreadable.
std::vector<std::string> listDir(const std::string& dir);
// Finds an entry of `dir` whose name matches `name` without regard to ASCII
// case; returns the full path of the entry, or nullopt.
std::optional<std::string> findNoCase(const std::string& dir, const std::string& name);

// Reads a whole file as bytes; nullopt when it cannot be read, with the
// system's reason in `why` when it is given.
std::optional<std::string> readFile(const std::string& path, std::string* why = nullptr);
// Replaces a file's content atomically (temporary file in the same folder,
// flushed, renamed over the target, the folder flushed). Never creates the
// folder. Temporary files that earlier writes of the same target left behind
// (killed before their rename) are removed first. An existing file that the
// user may write, in a folder where no new file can be made, is written in
// place and flushed instead.
bool writeFileAtomic(const std::string& path, const std::string& bytes);
// Reads a file, lets `change` make its new content and writes that as
// writeFileAtomic does, all in one turn: on POSIX the updates and writes of
// the files of one folder by this program, in any of its processes, take turns
// (a lock on the folder), so that none starts from a content that another is
// about to replace and no update is lost. `change` gets the current bytes
// (nullopt: no such file) and gives the new ones, or nullopt to leave the file
// as it is; it must not write a file of the same folder itself. False when the
// file exists but cannot be read, or the new content cannot be written.
// Windows: no turns (the settings files go through the system's own functions
// there).
bool updateFileAtomic(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& change);
// Where a write of `path` lands: `path` itself, or the end of its chain of
// symbolic links (each relative target read against the folder of its link),
// whether that file exists or not, so that a link stays a link. nullopt when
// the chain loops or runs past kMaxLinkChain links.
std::optional<std::string> writeTarget(const std::string& path);
// The links that writeTarget follows at most, as Linux follows them.
inline constexpr int kMaxLinkChain = 40;
bool isWritable(const std::string& path);

// Computer name: host name cut at the first '.' and at 15 characters.
std::string computerName();
// Account name of the process; "Unknown" when unreadable or longer than 19.
std::string userName();
// The host's own IPv4 address as text, or empty.
std::string ownIpv4();
// Four-part version of the running program ("1.0.0.1").
std::string fileVersion();
bool debuggerAttached();

// From the first call on, SIGINT, SIGTERM and SIGHUP no longer end the process
// at once: each makes the returned descriptor readable, so that the program can
// close as when its user closes it. -1 where there are no such signals
// (Windows) or when they cannot be caught.
int terminationRequests();
// Takes the pending requests off that descriptor; true when there was one.
bool takeTerminationRequests();
// Puts the handlers of terminationRequests() back where a library replaced
// them (the Firebird client installs its own at its first attachment, which
// would cut a running test's connections instead of closing the program).
// Nothing when terminationRequests() was never called.
void keepTerminationRequests();

// Exit statuses of a process that a termination request ended: 128 + the
// signal's number, as a shell reports them.
constexpr int kExitSigHup = 129;  // SIGHUP: its terminal closed
constexpr int kExitSigInt = 130;  // SIGINT: Ctrl-C (Windows: Ctrl-C, Ctrl-Break)
constexpr int kExitSigTerm = 143; // SIGTERM (Windows: console closed, logoff, shutdown)

// From the call on, a termination request ends the process with its status
// (above), whatever its threads are waiting for: a thread of its own takes the
// request, waits for every ExitGuard that lives, calls `last(status)` (the
// program's final words) and ends the process without running anything else.
// POSIX: SIGINT, SIGTERM and SIGHUP are blocked in the calling thread and
// taken with sigwait; call it first in main, before any thread exists (and
// before the Firebird client is loaded), so that every thread inherits the
// mask and no handler of a library ever runs. Windows: the console's control
// events.
void endOnTerminationSignals(std::function<void(int status)> last);

// While one lives, a termination through endOnTerminationSignals waits: a
// file write in progress (writeFileAtomic, updateFileAtomic, the settings
// engine) finishes or is rolled back, and the program's output is whole. One
// made while the end is under way blocks until the process ends, except
// within a guard of the same thread.
class ExitGuard {
public:
    ExitGuard();
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;
};

// No core dump and no crash dump of this process (they would hold the
// passwords it keeps in memory). POSIX: a core size limit of 0 and the process
// made not dumpable (which also stops ptrace by the same user and gives its
// /proc files to root). Windows: no Windows Error Reporting box or report on a
// crash.
void disableCoreDumps();
// True when disableCoreDumps() holds for this process (POSIX: no core limit
// above 0 and not dumpable; Windows: no error-reporting box).
bool coreDumpsDisabled();

// The program's arguments after its name, as UTF-8 (on Windows read from the
// wide command line, since main's argv there is in the ANSI code page).
std::vector<std::string> programArguments(int argc, char** argv);
// Console output as UTF-8 (Windows: the console's output code page, which the
// console shares with the shell that started the program); restoreConsole
// gives the console its own code page back, before the program ends.
void useUtf8Console();
void restoreConsole();
// POSIX: the C library's character type as UTF-8 (the locale's when it is
// UTF-8, else C.UTF-8), so that libraries that convert names through it (the
// Firebird client with file names) read the core's UTF-8 as it is. Nothing on
// Windows.
void useUtf8Ctype();

// True when standard error goes to a terminal (a console on Windows).
bool stderrIsTerminal();
// Reads one line typed on the terminal without showing it, after `prompt` on
// standard error: a password asked for. nullopt when standard input is no
// terminal or the read failed. The line's end is not kept.
std::optional<std::string> readHiddenLine(const std::string& prompt);
// Shows typed text again when a readHiddenLine was cut short (the program
// ended during it); nothing otherwise. Safe from the termination thread.
void restoreTerminalEcho();

// Starts a program and waits for it; returns its exit code, or -1.
int runProcess(const std::string& program, const std::vector<std::string>& args);

} // namespace vordex::platform
