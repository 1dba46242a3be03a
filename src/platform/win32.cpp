// Win32 implementation of the platform layer. Texts cross the Win32 boundary as
// UTF-16 (the ...W functions only); everything above this file is UTF-8.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/platform.h"

#include "common/strutil.h"
#include "platform/internal.h"
#include "platform/win32handle.h"
#include "platform/win32text.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <atomic>

namespace vordex::platform {

using detail::isSeparator;
using detail::withSeparator;
using win32::FindHandle;
using win32::Handle;
using win32::LocalMemory;

namespace {

// Attributes of what a path names, links followed; INVALID_FILE_ATTRIBUTES
// when it is missing (or a link whose target is missing).
DWORD attributesOf(const std::string& path) {
    // An empty path returns the same value as a missing one, before any system call.
    if (path.empty())
        return INVALID_FILE_ATTRIBUTES;
    const std::wstring w = win32::wide(path);
    DWORD attr = ::GetFileAttributesW(w.c_str());
    // GetFileAttributesW reports the link itself, so only a reparse point goes on to be opened,
    // since CreateFileW follows the link to what it names.
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_REPARSE_POINT))
        return attr;
    // Access 0 asks for no read or write rights, so a file others hold open can still be queried;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened this way.
    Handle h(::CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    // A link whose target is gone fails to open here and so reads as missing.
    if (!h.ok() || !::GetFileInformationByHandle(h.get(), &info))
        return INVALID_FILE_ATTRIBUTES;
    return info.dwFileAttributes;
}

// The folder part of a path (without its trailing separator), or "".
std::string parentOf(std::string path) {
    // Trailing separators go first, so "C:\dir\sub\" gives "C:\dir" rather than "C:\dir\sub";
    // "C:\file" gives "C:" and a bare "name" gives "".
    while (!path.empty() && isSeparator(path.back()))
        path.pop_back();
    const auto sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}
} // namespace

char pathSeparator() {
    return '\\';
}

std::string detail::systemExecutablePath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        // When the path does not fit, the call returns the buffer's full size; a result below the
        // size means the whole path was copied.
        const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size()) {
            buf.resize(n);
            return win32::utf8(buf);
        }
        // The buffer doubles until the path fits: 260, then 520, then 1040 characters.
        buf.resize(buf.size() * 2);
    }
}

std::optional<std::string> getEnv(const std::string& name) {
    const std::wstring w = win32::wide(name);
    ::SetLastError(ERROR_SUCCESS);
    // With no buffer, the call returns the size needed including the terminating NUL.
    DWORD n = ::GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    if (n == 0)
        return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                          : std::optional<std::string>("");
    std::wstring value(n, L'\0');
    n = ::GetEnvironmentVariableW(w.c_str(), value.data(), n);
    // The second call returns the length without the NUL, so the resize drops it: for "abc" the
    // first call gives 4 and this one 3.
    value.resize(n);
    return win32::utf8(value);
}

void setEnv(const std::string& name, const std::optional<std::string>& value) {
    const std::wstring w = win32::wide(name);
    // A null value removes the variable rather than setting it empty.
    if (value)
        ::SetEnvironmentVariableW(w.c_str(), win32::wide(*value).c_str());
    else
        ::SetEnvironmentVariableW(w.c_str(), nullptr);
}

std::string appDataValue() {
    // An unset variable and an empty one both give "".
    return getEnv("APPDATA").value_or("");
}

std::string userNameValue() {
    return getEnv("USERNAME").value_or("");
}

bool fileExists(const std::string& path) {
    const DWORD attr = attributesOf(path);
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool dirExists(const std::string& path) {
    const DWORD attr = attributesOf(path);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {
// A name that Windows refuses for a file or folder (a reserved character
// after the drive), checked here too because Wine lets some of them through.
bool reservedName(const std::string& path) {
    // The colon of a leading drive letter is skipped: "C:\a" passes, while "C:\a:b" or "a?b" is
    // refused.
    const std::size_t from = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    return path.find_first_of("<>:\"|?*", from) != std::string::npos;
}
} // namespace

bool createDir(const std::string& path) {
    if (path.empty() || reservedName(path))
        return false;
    // A failed creation still counts as success when the folder is already there, so a repeated
    // call agrees with the first.
    if (::CreateDirectoryW(win32::wide(path).c_str(), nullptr))
        return true;
    return dirExists(path);
}

bool forceDirs(const std::string& path) {
    if (path.empty())
        return false;
    // Once an existing folder is found the climb stops, and the folders below it are made on the
    // way back down.
    if (dirExists(path))
        return true;
    // For "C:\a\b" the parent is "C:\a", whose parent "C:" stops the climb; "C:\a" is made first,
    // then "C:\a\b".
    const std::string parent = parentOf(path);
    // A drive ("C:") or the end of a relative path stops the climb.
    if (!parent.empty() && parent != path && !(parent.size() == 2 && parent[1] == ':') &&
        !forceDirs(parent))
        return false;
    return createDir(path);
}

bool copyFileNoOverwrite(const std::string& from, const std::string& to) {
    // TRUE makes the copy fail when `to` already exists.
    return ::CopyFileW(win32::wide(from).c_str(), win32::wide(to).c_str(), TRUE) != 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    if (!fileExists(from))
        return false;
    // MoveFileW fails when `to` already exists, so nothing is overwritten.
    return ::MoveFileW(win32::wide(from).c_str(), win32::wide(to).c_str()) != 0;
}

bool removeFile(const std::string& path) {
    return ::DeleteFileW(win32::wide(path).c_str()) != 0;
}

bool removeDirTree(const std::string& path) {
    if (path.empty())
        return false;
    // A path that is already gone counts as removed.
    if (attributesOf(path) == INVALID_FILE_ATTRIBUTES)
        return true; // nothing there to delete
    // The shell wants a full path with "\" separators, ended by two NULs.
    std::wstring w = win32::wide(path);
    std::replace(w.begin(), w.end(), L'/', L'\\');
    // Trailing separators are dropped, but a root such as "C:\" keeps its own.
    while (w.size() > 3 && w.back() == L'\\')
        w.pop_back();
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // A buffer too small gives the size needed; success gives the length without the NUL,
        // which is below the size.
        const DWORD n = ::GetFullPathNameW(w.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (n == 0)
            return false;
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n + 1);
    }
    // The shell reads a list of NUL-ended names ended by one more NUL, so the single name needs
    // both.
    full.push_back(L'\0');
    full.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = full.c_str();
    // FOF_ALLOWUNDO sends what it can to the Recycle Bin; the other flags keep the shell from
    // asking, showing progress or showing error boxes.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const int rc = ::SHFileOperationW(&op);
    // The final check makes success mean that nothing is left at the path.
    return rc == 0 && !op.fAnyOperationsAborted && attributesOf(path) == INVALID_FILE_ATTRIBUTES;
}

std::optional<std::vector<FolderEntry>> listFolderEntries(const std::string& dir) {
    if (dir.empty())
        return std::nullopt;
    WIN32_FIND_DATAW data{};
    // "*.*" matches every name in the folder.
    const FindHandle search(
        ::FindFirstFileW(win32::wide(withSeparator(dir) + "*.*").c_str(), &data));
    if (!search.ok())
        return std::nullopt;
    std::vector<FolderEntry> out;
    // A do-while, since FindFirstFileW already filled `data` with the first entry.
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        FolderEntry e;
        e.name = win32::utf8(name);
        e.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        e.system = (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
        out.push_back(std::move(e));
    } while (::FindNextFileW(search.get(), &data));
    return out;
}

std::optional<std::string> readFile(const std::string& path, std::string* why) {
    const auto fail = [&] {
        if (why)
            *why = win32::systemText(::GetLastError());
        return std::nullopt;
    };
    // Every sharing mode is allowed, so a file other processes hold open can still be read.
    Handle h(::CreateFileW(win32::wide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok())
        return fail();
    std::string bytes;
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr))
            return fail();
        // A successful read of zero bytes marks the end of the file.
        if (n == 0)
            return bytes;
        bytes.append(buf, n);
    }
}

namespace {
bool writeAll(HANDLE h, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Chunks of at most 1 MiB keep each count within a DWORD: 3.5 MiB is written in four
        // calls.
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD n = 0;
        // A write that reports zero bytes ends the loop as a failure instead of repeating forever.
        if (!::WriteFile(h, bytes.data() + done, chunk, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    // Flushing makes a true result mean that the bytes reached the disk.
    return ::FlushFileBuffers(h) != 0;
}

// The file a link names (the path itself when it is no link).
std::wstring finalPath(const std::wstring& path) {
    // A path that is no link, or a link that cannot be opened, comes back unchanged.
    const DWORD attr = ::GetFileAttributesW(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.ok())
        return path;
    std::wstring buf(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h.get(), buf.data(), DWORD(buf.size()), 0);
    // A buffer too small gives the size needed with its NUL, and the call is made once more with
    // room for it.
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(h.get(), buf.data(), DWORD(buf.size()), 0);
    }
    if (n == 0 || n >= buf.size())
        return path;
    // The result carries the "\\?\" prefix that GetFinalPathNameByHandleW gives.
    buf.resize(n);
    return buf;
}
} // namespace

bool writeFileAtomic(const std::string& target, const std::string& bytes) {
    const ExitGuard whole; // an end asked for now waits for the write
    const std::wstring path = finalPath(win32::wide(target));
    const std::string dir = parentOf(win32::utf8(path));
    // A bare drive gets its separator, since "C:" alone names the drive's current folder and not
    // its root; an empty folder part means the current folder and is not checked.
    if (!dir.empty() && !dirExists(dir.size() == 2 && dir[1] == ':' ? dir + "\\" : dir))
        return false;
    const DWORD old = ::GetFileAttributesW(path.c_str());
    const bool had = old != INVALID_FILE_ATTRIBUTES;
    // A read-only file or a folder at the path is refused.
    if (had && (old & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    // A temporary file in the same folder, so that the final step is a rename.
    std::wstring tmp;
    HANDLE raw = INVALID_HANDLE_VALUE;
    // Each name joins the process id and the tick count plus the attempt: a clash on
    // "data.txt.tmp-4120-987654" tries "...-987655" next, for up to 100 attempts.
    for (unsigned attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = path + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
              std::to_wstring(::GetTickCount64() + attempt);
        // Share mode 0 keeps anyone else from opening the temporary file while it is written.
        raw = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        // Any error other than an existing name ends the write at once.
        if (raw == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    bool ok;
    {
        // The block closes the handle before the rename, which could not take a file still held
        // open without sharing; after 100 clashes `raw` is invalid and the write fails here.
        Handle h(raw);
        if (!h.ok())
            return false;
        ok = writeAll(h.get(), bytes);
    }
    // An existing file is replaced keeping its attributes and security; a new
    // one is moved into place.
    if (ok)
        ok = had ? ::ReplaceFileW(path.c_str(), tmp.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                 : ::MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    // On any failure the temporary file is deleted, and the target is left as it was.
    if (!ok)
        ::DeleteFileW(tmp.c_str());
    return ok;
}

bool updateFileAtomic(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& change) {
    const ExitGuard whole; // an end asked for now waits for the write
    std::optional<std::string> current;
    // A folder at the path counts as no file, so `change` gets nullopt and the write that follows
    // refuses the folder.
    if (fileExists(path)) {
        current = readFile(path);
        // A file that exists but cannot be read fails without calling `change`.
        if (!current)
            return false;
    }
    const auto next = change(current);
    // A `change` that returns nullopt leaves the file as it is, and that counts as success.
    return !next || writeFileAtomic(path, *next);
}

bool isWritable(const std::string& path) {
    const DWORD attr = attributesOf(path);
    // A folder counts as writable whatever its read-only attribute; a file only without it.
    return attr != INVALID_FILE_ATTRIBUTES &&
           (!(attr & FILE_ATTRIBUTE_READONLY) || (attr & FILE_ATTRIBUTE_DIRECTORY));
}

std::string computerName() {
    wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(buf, &size))
        return {};
    // On success `size` holds the name's length without the NUL.
    return win32::utf8(std::wstring(buf, size));
}

std::string userName() {
    // The system's own buffer of 20 characters: a longer name reads as unknown.
    wchar_t buf[20] = {};
    // On success `size` counts the terminating NUL, hence the size - 1 below.
    DWORD size = 20;
    if (!::GetUserNameW(buf, &size) || size == 0)
        return "Unknown";
    return win32::utf8(std::wstring(buf, size - 1));
}

std::string ownIpv4() {
    WSADATA wsa{};
    // Winsock is started for this lookup only and cleaned up before every return that follows.
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return {};
    std::string result;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* list = nullptr;
        // The host's own name is resolved to its IPv4 addresses.
        if (::getaddrinfo(host, nullptr, &hints, &list) == 0) {
            std::string loopback;
            for (auto* a = list; a; a = a->ai_next) {
                char text[INET_ADDRSTRLEN] = {};
                auto* sin = reinterpret_cast<sockaddr_in*>(a->ai_addr);
                if (!::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text))
                    continue;
                if ((ntohl(sin->sin_addr.s_addr) >> 24) == 127) {
                    if (loopback.empty())
                        loopback = text;
                } else if (result.empty()) {
                    result = text;
                }
            }
            ::freeaddrinfo(list);
            if (result.empty())
                result = loopback;
        }
    }
    ::WSACleanup();
    return result;
}

std::string fileVersion() {
    std::wstring exe(MAX_PATH, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, exe.data(), DWORD(exe.size()));
    if (n == 0 || n >= exe.size())
        return {};
    exe.resize(n);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    // Zero means the executable has no version resource.
    if (size == 0)
        return {};
    std::vector<char> info(size);
    if (!::GetFileVersionInfoW(exe.c_str(), 0, size, info.data()))
        return {};
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    // The root block "\" holds the fixed file information.
    if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) || !fixed ||
        len < sizeof(VS_FIXEDFILEINFO))
        return {};
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

bool debuggerAttached() {
    return ::IsDebuggerPresent() != 0;
}

namespace {
// One argument quoted so that the program's start-up code reads it back as
// written (the rules of CommandLineToArgvW).
std::wstring quoteArgument(const std::wstring& arg) {
    // An argument without blanks or quotes goes as it is; an empty one becomes "".
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    // Backslashes are counted because their meaning depends on what follows: only before a quote
    // or the closing quote must they be doubled.
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // For a\"b the backslash is doubled and the quote escaped, giving "a\\\"b".
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}
} // namespace

int runProcess(const std::string& program, const std::vector<std::string>& args) {
    const std::wstring app = win32::wide(program);
    // The program's own name is quoted as the first argument, as its start-up code expects.
    std::wstring cmd = quoteArgument(app);
    for (const auto& a : args)
        cmd += L" " + quoteArgument(win32::wide(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // FALSE keeps this process's handles from being inherited.
    if (!::CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi))
        return -1;
    // Both handles are closed on every return that follows.
    Handle process(pi.hProcess), thread(pi.hThread);
    if (::WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    if (!::GetExitCodeProcess(pi.hProcess, &code))
        return -1;
    // The exit code is returned as it is; the POSIX version's -1 for a child that did not exit
    // normally has no counterpart here.
    return int(code);
}

// No SIGINT or SIGTERM here: the window closes through its own messages.
int terminationRequests() {
    // -1 means there is no descriptor to wait on.
    return -1;
}

bool takeTerminationRequests() {
    return false;
}

void keepTerminationRequests() {}

namespace {
std::function<void(int)>& lastWords() {
    // Kept in a function-local static so the handler finds it whenever it runs.
    static std::function<void(int)> last;
    return last;
}

// Runs in a thread the system starts for the event; the process ends there.
BOOL WINAPI onConsoleEvent(DWORD event) {
    // Ctrl+C and Ctrl+Break count as an interrupt, any other event (a closed console window, for
    // one) as a termination.
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    detail::endProcess(interrupt ? kExitSigInt : kExitSigTerm, lastWords());
}
} // namespace

void endOnTerminationSignals(std::function<void(int status)> last) {
    // Stored before the handler is registered, so an event that comes at once finds it.
    lastWords() = std::move(last);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// A crash ends the process without the error-reporting box and its report
// (which may carry a dump of the memory).
void disableCoreDumps() {
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

bool coreDumpsDisabled() {
    // Only the flag that suppresses the fault box is checked.
    return (::GetErrorMode() & SEM_NOGPFAULTERRORBOX) != 0;
}

std::vector<std::string> programArguments(int, char**) {
    std::vector<std::string> args;
    int n = 0;
    // argc and argv are ignored: the UTF-16 command line is parsed again so that characters
    // outside the ANSI code page survive. Index 0, the program, is skipped.
    const LocalMemory<LPWSTR*> wide(::CommandLineToArgvW(::GetCommandLineW(), &n));
    if (!wide.get())
        return args;
    for (int i = 1; i < n; ++i)
        args.push_back(win32::utf8(wide.get()[i]));
    return args;
}

namespace {
// The console's own output code page while the program writes UTF-8 to it.
std::atomic<UINT> consoleCodePage{0};
} // namespace

void useUtf8Console() {
    const UINT own = ::GetConsoleOutputCP();
    // Zero means the call failed (no console). The old page is saved only when it was changed, so
    // restoreConsole undoes only this change.
    if (own != 0 && own != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
        consoleCodePage = own;
}

void restoreConsole() {
    // The exchange makes a second call do nothing.
    if (const UINT own = consoleCodePage.exchange(0))
        ::SetConsoleOutputCP(own);
}

void useUtf8Ctype() {}

namespace {
// The console's input mode while a hidden line is read; put back by the read
// or, when the program ends during it, by restoreTerminalEcho.
std::atomic<bool> echoOff{false};
DWORD echoSaved = 0;
} // namespace

bool stderrIsTerminal() {
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, so redirected output gives false.
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::optional<std::string> readHiddenLine(const std::string& prompt) {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    // Fails when input is not a console; echoOff then stays false, so the saved mode is never
    // applied.
    if (!::GetConsoleMode(in, &echoSaved))
        return std::nullopt;
    const std::wstring text = win32::wide(prompt);
    DWORD written = 0;
    ::WriteConsoleW(::GetStdHandle(STD_ERROR_HANDLE), text.c_str(), static_cast<DWORD>(text.size()),
                    &written, nullptr);
    // Line input stays on and echo goes off, so the typed characters arrive after Enter, one per
    // read.
    if (!::SetConsoleMode(in, (echoSaved | ENABLE_LINE_INPUT) & ~DWORD(ENABLE_ECHO_INPUT)))
        return std::nullopt;
    echoOff = true;
    std::wstring line;
    bool whole = false;
    for (wchar_t c;;) {
        DWORD n = 0;
        // A failed read or a read of nothing ends the line unfinished, which gives nullopt.
        if (!::ReadConsoleW(in, &c, 1, &n, nullptr) || n == 0)
            break;
        // Enter arrives as "\r\n"; the "\r" is dropped.
        if (c == L'\r')
            continue;
        if (c == L'\n') {
            whole = true;
            break;
        }
        line += c;
    }
    restoreTerminalEcho();
    ::WriteConsoleW(::GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &written, nullptr);
    if (!whole)
        return std::nullopt;
    return win32::utf8(line);
}

void restoreTerminalEcho() {
    // The exchange makes sure that, of the read itself and an exit during it, only the first puts
    // the mode back.
    if (echoOff.exchange(false))
        ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), echoSaved);
}

} // namespace vordex::platform
