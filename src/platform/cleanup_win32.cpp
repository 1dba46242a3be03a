// Win32 side of the clean-up calls: the shell's delete to the recycle bin,
// attributes and reparse points, the folder's access list, cmd.exe started
// in the batch's folder so that no path passes through its command line.
#include "platform/cleanup.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include "platform/win32handle.h"
#include "platform/win32text.h"

#include <algorithm>
#include <string>

namespace vordex::platform {

using win32::Handle;
using win32::LocalMemory;

namespace {

// The text in the ANSI code page, or nullopt when a character has no exact
// equal there (no look-alike is ever put in its place).
std::optional<std::string> ansi(const std::string& text) {
    const std::wstring w = win32::wide(text);
    if (w.empty())
        return std::string();
    BOOL replaced = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()),
                                        nullptr, 0, nullptr, &replaced);
    if (n <= 0 || replaced)
        return std::nullopt;
    std::string s(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), s.data(), n,
                          nullptr, &replaced);
    if (replaced)
        return std::nullopt;
    return s;
}

// cmd.exe reads a batch in the console's code page, the OEM one, while the
// file holds ANSI bytes: a path is carried exactly only when both read alike.
bool consoleReadsAlike(const std::string& bytes, const std::wstring& text) {
    if (bytes.empty())
        return text.empty();
    const UINT oem = ::GetOEMCP();
    const int n = ::MultiByteToWideChar(oem, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                                        nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring read(std::size_t(n), L'\0');
    ::MultiByteToWideChar(oem, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), read.data(),
                          n);
    return read == text;
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The wide twin of the layer's withSeparator: an empty path stays empty.
std::wstring withSeparator(std::wstring p) {
    if (!p.empty() && !isSeparator(p.back()))
        p += L'\\';
    return p;
}

bool plainPart(const std::string& part) {
    return !part.empty() && part != "." && part != ".." &&
           part.find_first_of("\\/") == std::string::npos;
}

// Rights that let someone change what a folder holds or who may.
constexpr DWORD kWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_DATA |
                               FILE_APPEND_DATA | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER |
                               DELETE | GENERIC_WRITE | GENERIC_ALL;
// Above the folder: rights that let someone move or replace it.
constexpr DWORD kRightsAbove = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

bool trustedSid(PSID sid, PSID user) {
    if (user && ::EqualSid(sid, user))
        return true;
    for (auto kind : {WinBuiltinAdministratorsSid, WinLocalSystemSid, WinCreatorOwnerSid}) {
        if (::IsWellKnownSid(sid, kind))
            return true;
    }
    LocalMemory<LPWSTR> text;
    // NT SERVICE\TrustedInstaller
    return ::ConvertSidToStringSidW(sid, text.receive()) &&
           std::wstring(text.get()) ==
               L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
}

// A copy of the running user's SID; null when it cannot be read.
LocalMemory<PSID> currentUserSid() {
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken))
        return {};
    const Handle token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::string buf(size, '\0');
    LocalMemory<PSID> copy;
    if (size && ::GetTokenInformation(token.get(), TokenUser, buf.data(), size, &size)) {
        PSID sid = reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
        const DWORD n = ::GetLengthSid(sid);
        copy = LocalMemory<PSID>(::LocalAlloc(LPTR, n));
        if (copy.get())
            ::CopySid(n, copy.get(), sid);
    }
    return copy;
}

bool onlyTrustedWrite(const std::wstring& folder, DWORD rights, PSID user) {
    PACL dacl = nullptr;
    LocalMemory<PSECURITY_DESCRIPTOR> sd;
    if (::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, sd.receive()) != ERROR_SUCCESS)
        return false;
    bool ok = dacl != nullptr; // no access list: everyone may do everything
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            ok = false;
            break;
        }
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & rights) && !trustedSid(sid, user))
            ok = false;
    }
    return ok;
}

} // namespace

Reach reachBelow(const std::string& base, const std::vector<std::string>& parts) {
    if (parts.empty() || !std::all_of(parts.begin(), parts.end(), plainPart))
        return Reach::ThroughLink;
    std::wstring path = withSeparator(win32::wide(base));
    const DWORD attrBase = ::GetFileAttributesW(path.c_str());
    if (attrBase == INVALID_FILE_ATTRIBUTES || !(attrBase & FILE_ATTRIBUTE_DIRECTORY))
        return Reach::Missing;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        path += win32::wide(parts[i]);
        const DWORD attr = ::GetFileAttributesW(path.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES)
            return Reach::Missing;
        // Junctions and symbolic links are reparse points.
        if (attr & FILE_ATTRIBUTE_REPARSE_POINT)
            return Reach::ThroughLink;
        if (!(attr & FILE_ATTRIBUTE_DIRECTORY))
            return Reach::NotAFolder;
        path += L'\\';
    }
    return Reach::Folder;
}

bool removeFolderBelow(const std::string& base, const std::vector<std::string>& parts) {
    if (reachBelow(base, parts) != Reach::Folder)
        return false;
    std::wstring from = withSeparator(win32::wide(base));
    for (std::size_t i = 0; i < parts.size(); ++i)
        from += (i ? L"\\" : L"") + win32::wide(parts[i]);
    from.push_back(L'\0'); // the list ends with two NULs
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.pTo = nullptr;
    op.fFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO;
    const int r = ::SHFileOperationW(&op);
    return r == 0 && !op.fAnyOperationsAborted;
}

bool batchCanCarry(const std::string& path) {
    if (path.find_first_of(std::string("\r\n\0\"", 4)) != std::string::npos)
        return false;
    const auto bytes = ansi(path);
    return bytes && consoleReadsAlike(*bytes, win32::wide(path));
}

std::optional<std::string> batchBytes(const std::string& text) {
    return ansi(text);
}

bool onlyOwnerCanWrite(const std::string& dir) {
    if (dir.empty())
        return false;
    wchar_t full[MAX_PATH * 4];
    const std::wstring w = win32::wide(dir);
    const DWORD n = ::GetFullPathNameW(w.c_str(), DWORD(std::size(full)), full, nullptr);
    if (n == 0 || n >= std::size(full))
        return false;
    std::wstring folder(full, n);
    while (folder.size() > 3 && isSeparator(folder.back()))
        folder.pop_back();
    const LocalMemory<PSID> user = currentUserSid();
    bool ok = onlyTrustedWrite(folder, kWriteRights, user.get());
    // Every folder above: nobody else may move or replace what it holds.
    for (auto cut = folder.find_last_of(L"\\/"); ok && cut != std::wstring::npos && cut > 2;
         cut = folder.find_last_of(L"\\/")) {
        folder.resize(cut);
        ok = onlyTrustedWrite(folder.size() == 2 ? folder + L"\\" : folder, kRightsAbove,
                              user.get());
    }
    return ok;
}

std::string makePrivateTempDir() {
    // The user's own temporary folder is open only to the user and
    // administrators; a new folder in it inherits that.
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = withSeparator(std::wstring(temp, n)) + L"vordex-limpa-" +
                                    std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(::GetTickCount64() + attempt);
        if (::CreateDirectoryW(folder.c_str(), nullptr))
            return win32::utf8(folder) + "\\";
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

bool removeEmptyDir(const std::string& dir) {
    return ::RemoveDirectoryW(win32::wide(dir).c_str()) != 0;
}

bool createNewFile(const std::string& path, const std::string& bytes) {
    // CREATE_NEW fails on anything already there, a link included.
    Handle file(::CreateFileW(win32::wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.ok())
        return false;
    DWORD written = 0;
    bool ok = ::WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    ok = file.close() && ok;
    if (!ok)
        ::DeleteFileW(win32::wide(path).c_str());
    return ok;
}

bool startBatch(const std::string& interpreter, const std::string& batchPath, bool shellOpen) {
    // cmd.exe reads its command line for "%", "&", quotes and more: the batch
    // is named relative to its own folder, which becomes the working folder.
    const std::wstring batch = win32::wide(batchPath);
    const auto cut = batch.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : batch.substr(0, cut);
    const std::wstring name = cut == std::wstring::npos ? batch : batch.substr(cut + 1);
    for (wchar_t c : name)
        if (!(iswalnum(c) || c == L'.' || c == L'_' || c == L'-' || c == L'~'))
            return false;
    const std::wstring parameters = L"/c .\\" + name;
    const std::wstring interp = win32::wide(interpreter);
    const wchar_t* workDir = folder.empty() ? nullptr : folder.c_str();
    if (shellOpen) {
        // The shell expands %VARIABLES% in the working folder: a folder whose
        // name would change so is refused rather than run elsewhere.
        if (workDir) {
            wchar_t expanded[MAX_PATH * 4];
            const DWORD n =
                ::ExpandEnvironmentStringsW(workDir, expanded, DWORD(std::size(expanded)));
            if (n == 0 || n > std::size(expanded) || folder != expanded)
                return false;
        }
        const auto r = reinterpret_cast<INT_PTR>(::ShellExecuteW(
            nullptr, L"open", interp.c_str(), parameters.c_str(), workDir, SW_SHOWNORMAL));
        return r > 32;
    }
    std::wstring commandLine = L"\"" + interp + L"\" " + parameters;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(interp.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, workDir, &si, &pi))
        return false;
    // Not waited for: the handles go at once.
    const Handle process(pi.hProcess), thread(pi.hThread);
    return true;
}

std::string shortPath(const std::string& path) {
    wchar_t shortForm[MAX_PATH];
    const DWORD n = ::GetShortPathNameW(win32::wide(path).c_str(), shortForm, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    return win32::utf8(std::wstring(shortForm, n));
}

} // namespace vordex::platform
