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

#include "platform/win32text.h"

#include <string>

namespace vordex::platform {

namespace {

// The text in the ANSI code page, or nullopt when a character has no exact
// equal there (no look-alike is ever put in its place).
std::optional<std::string> ansi(const std::string& text) {
    const std::wstring w = win32::wide(text);
    if (w.empty())
        return std::string();
    BOOL substituiu = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()),
                                        nullptr, 0, nullptr, &substituiu);
    if (n <= 0 || substituiu)
        return std::nullopt;
    std::string s(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), s.data(), n,
                          nullptr, &substituiu);
    if (substituiu)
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
    std::wstring lido(std::size_t(n), L'\0');
    ::MultiByteToWideChar(oem, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), lido.data(),
                          n);
    return lido == text;
}

bool ehSeparador(wchar_t c) {
    return c == L'\\' || c == L'/';
}

std::wstring comSeparador(std::wstring p) {
    if (!p.empty() && !ehSeparador(p.back()))
        p += L'\\';
    return p;
}

bool partesSimples(const std::vector<std::string>& parts) {
    if (parts.empty())
        return false;
    for (const auto& p : parts)
        if (p.empty() || p == "." || p == ".." || p.find_first_of("\\/") != std::string::npos)
            return false;
    return true;
}

// Rights that let someone change what a folder holds or who may.
constexpr DWORD kDireitosDeEscrita = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_DATA |
                                     FILE_APPEND_DATA | FILE_DELETE_CHILD | WRITE_DAC |
                                     WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;
// Above the folder: rights that let someone move or replace it.
constexpr DWORD kDireitosAcima = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

bool sidConfiavel(PSID sid, PSID usuario) {
    if (usuario && ::EqualSid(sid, usuario))
        return true;
    for (auto tipo : {WinBuiltinAdministratorsSid, WinLocalSystemSid, WinCreatorOwnerSid}) {
        if (::IsWellKnownSid(sid, tipo))
            return true;
    }
    LPWSTR texto = nullptr;
    bool confiavel = false;
    if (::ConvertSidToStringSidW(sid, &texto)) {
        // NT SERVICE\TrustedInstaller
        confiavel = std::wstring(texto) ==
                    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
        ::LocalFree(texto);
    }
    return confiavel;
}

// The running user's SID (a copy the caller frees with LocalFree), or null.
PSID sidDoUsuario() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    DWORD tam = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &tam);
    std::string buf(tam, '\0');
    PSID copia = nullptr;
    if (tam && ::GetTokenInformation(token, TokenUser, buf.data(), tam, &tam)) {
        PSID sid = reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
        const DWORD n = ::GetLengthSid(sid);
        copia = ::LocalAlloc(LPTR, n);
        if (copia)
            ::CopySid(n, copia, sid);
    }
    ::CloseHandle(token);
    return copia;
}

bool soConfiaveisEscrevem(const std::wstring& pasta, DWORD direitos, PSID usuario) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetNamedSecurityInfoW(pasta.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    bool ok = dacl != nullptr; // no access list: everyone may do everything
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            ok = false;
            break;
        }
        const auto* cab = static_cast<ACE_HEADER*>(ace);
        if (cab->AceType != ACCESS_ALLOWED_ACE_TYPE || (cab->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* permite = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&permite->SidStart);
        if ((permite->Mask & direitos) && !sidConfiavel(sid, usuario))
            ok = false;
    }
    ::LocalFree(sd);
    return ok;
}

} // namespace

std::optional<std::vector<FolderEntry>> listFolderEntries(const std::string& dir) {
    if (dir.empty())
        return std::nullopt;
    const std::wstring padrao = comSeparador(win32::wide(dir)) + L"*.*";
    WIN32_FIND_DATAW dados{};
    HANDLE h = ::FindFirstFileW(padrao.c_str(), &dados);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<FolderEntry> out;
    do {
        const std::wstring nome = dados.cFileName;
        if (nome == L"." || nome == L"..")
            continue;
        FolderEntry e;
        e.name = win32::utf8(nome);
        e.hidden = (dados.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        e.system = (dados.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
        out.push_back(std::move(e));
    } while (::FindNextFileW(h, &dados));
    ::FindClose(h);
    return out;
}

Reach reachBelow(const std::string& base, const std::vector<std::string>& parts) {
    if (!partesSimples(parts))
        return Reach::ThroughLink;
    std::wstring caminho = comSeparador(win32::wide(base));
    const DWORD attrBase = ::GetFileAttributesW(caminho.c_str());
    if (attrBase == INVALID_FILE_ATTRIBUTES || !(attrBase & FILE_ATTRIBUTE_DIRECTORY))
        return Reach::Missing;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        caminho += win32::wide(parts[i]);
        const DWORD attr = ::GetFileAttributesW(caminho.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES)
            return Reach::Missing;
        // Junctions and symbolic links are reparse points.
        if (attr & FILE_ATTRIBUTE_REPARSE_POINT)
            return Reach::ThroughLink;
        if (!(attr & FILE_ATTRIBUTE_DIRECTORY))
            return Reach::NotAFolder;
        caminho += L'\\';
    }
    return Reach::Folder;
}

bool removeFolderBelow(const std::string& base, const std::vector<std::string>& parts) {
    if (reachBelow(base, parts) != Reach::Folder)
        return false;
    std::wstring origem = comSeparador(win32::wide(base));
    for (std::size_t i = 0; i < parts.size(); ++i)
        origem += (i ? L"\\" : L"") + win32::wide(parts[i]);
    origem.push_back(L'\0'); // the list ends with two NULs
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = origem.c_str();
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
    wchar_t cheio[MAX_PATH * 4];
    const std::wstring w = win32::wide(dir);
    const DWORD n = ::GetFullPathNameW(w.c_str(), DWORD(std::size(cheio)), cheio, nullptr);
    if (n == 0 || n >= std::size(cheio))
        return false;
    std::wstring pasta(cheio, n);
    while (pasta.size() > 3 && ehSeparador(pasta.back()))
        pasta.pop_back();
    PSID usuario = sidDoUsuario();
    bool ok = soConfiaveisEscrevem(pasta, kDireitosDeEscrita, usuario);
    // Every folder above: nobody else may move or replace what it holds.
    for (auto corte = pasta.find_last_of(L"\\/"); ok && corte != std::wstring::npos && corte > 2;
         corte = pasta.find_last_of(L"\\/")) {
        pasta.resize(corte);
        ok = soConfiaveisEscrevem(pasta.size() == 2 ? pasta + L"\\" : pasta, kDireitosAcima,
                                  usuario);
    }
    if (usuario)
        ::LocalFree(usuario);
    return ok;
}

std::string makePrivateTempDir() {
    // The user's own temporary folder is open only to the user and
    // administrators; a new folder in it inherits that.
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        return {};
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        const std::wstring pasta = comSeparador(std::wstring(temp, n)) + L"vordex-limpa-" +
                                   std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(::GetTickCount64() + tentativa);
        if (::CreateDirectoryW(pasta.c_str(), nullptr))
            return win32::utf8(pasta) + "\\";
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
    HANDLE h = ::CreateFileW(win32::wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD escritos = 0;
    bool ok = ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &escritos, nullptr) &&
              escritos == bytes.size();
    ok = ::CloseHandle(h) && ok;
    if (!ok)
        ::DeleteFileW(win32::wide(path).c_str());
    return ok;
}

bool startBatch(const std::string& interpreter, const std::string& batchPath, bool shellOpen) {
    // cmd.exe reads its command line for "%", "&", quotes and more: the batch
    // is named relative to its own folder, which becomes the working folder.
    const std::wstring lote = win32::wide(batchPath);
    const auto corte = lote.find_last_of(L"\\/");
    const std::wstring pasta = corte == std::wstring::npos ? std::wstring() : lote.substr(0, corte);
    const std::wstring nome = corte == std::wstring::npos ? lote : lote.substr(corte + 1);
    for (wchar_t c : nome)
        if (!(iswalnum(c) || c == L'.' || c == L'_' || c == L'-' || c == L'~'))
            return false;
    const std::wstring parametros = L"/c .\\" + nome;
    const std::wstring interp = win32::wide(interpreter);
    const wchar_t* trabalho = pasta.empty() ? nullptr : pasta.c_str();
    if (shellOpen) {
        // The shell expands %VARIABLES% in the working folder: a folder whose
        // name would change so is refused rather than run elsewhere.
        if (trabalho) {
            wchar_t expandido[MAX_PATH * 4];
            const DWORD n =
                ::ExpandEnvironmentStringsW(trabalho, expandido, DWORD(std::size(expandido)));
            if (n == 0 || n > std::size(expandido) || pasta != expandido)
                return false;
        }
        const auto r = reinterpret_cast<INT_PTR>(::ShellExecuteW(
            nullptr, L"open", interp.c_str(), parametros.c_str(), trabalho, SW_SHOWNORMAL));
        return r > 32;
    }
    std::wstring linha = L"\"" + interp + L"\" " + parametros;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(interp.c_str(), linha.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, trabalho, &si, &pi))
        return false;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return true;
}

std::string shortPath(const std::string& path) {
    wchar_t curto[260];
    const DWORD n = ::GetShortPathNameW(win32::wide(path).c_str(), curto, 260);
    if (n == 0 || n >= 260)
        return {};
    return win32::utf8(std::wstring(curto, n));
}

} // namespace vordex::platform
