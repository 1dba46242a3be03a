#include "settings/profile_win32.h"

#include "platform/platform.h"
#include "platform/win32text.h"

#include <windows.h>

namespace vordex::winprofile {

using platform::win32::utf8;
using platform::win32::wide;

namespace {

// The functions look for a bare file name in the Windows folder: a name
// without a folder means the current folder here, as everywhere else.
std::wstring profilePath(const std::string& path) {
    if (path.find_first_of("\\/:") == std::string::npos)
        return L".\\" + wide(path);
    return wide(path);
}

// Drops the system's cached copy of the file.
void release(const std::wstring& file) {
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
}

// A list of NUL-ended names, ended by a second NUL, as the functions give it.
std::vector<std::string> splitList(const std::wstring& buf) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < buf.size() && buf[i] != L'\0';) {
        const std::size_t end = buf.find(L'\0', i);
        out.push_back(utf8(buf.substr(i, end - i)));
        i = end + 1;
    }
    return out;
}

// Reads a whole list, growing the buffer while the system says it was cut.
template <typename Call> std::vector<std::string> readList(Call call) {
    for (DWORD size = 4096;; size *= 2) {
        std::wstring buf(size, L'\0');
        const DWORD n = call(buf.data(), size);
        if (n + 2 < size || size >= (1u << 24)) {
            buf.resize(n + 1 < size ? n + 1 : size);
            return splitList(buf);
        }
    }
}

} // namespace

std::string readString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def) {
    const std::wstring file = profilePath(path);
    wchar_t buf[2048] = {};
    const DWORD n = ::GetPrivateProfileStringW(wide(section).c_str(), wide(key).c_str(),
                                               wide(def).c_str(), buf, 2048, file.c_str());
    release(file);
    return utf8(std::wstring(buf, n));
}

bool writeString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value) {
    const platform::ExitGuard whole; // an end asked for now waits for the write
    const std::wstring file = profilePath(path);
    const bool ok = ::WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(),
                                                 wide(value).c_str(), file.c_str()) != 0;
    release(file);
    return ok;
}

std::vector<std::string> sectionKeys(const std::string& path, const std::string& section) {
    const std::wstring file = profilePath(path);
    const std::wstring sec = wide(section);
    auto keys = readList([&](wchar_t* buf, DWORD size) {
        return ::GetPrivateProfileStringW(sec.c_str(), nullptr, L"", buf, size, file.c_str());
    });
    release(file);
    return keys;
}

std::vector<std::string> sectionNames(const std::string& path) {
    const std::wstring file = profilePath(path);
    auto names = readList([&](wchar_t* buf, DWORD size) {
        return ::GetPrivateProfileSectionNamesW(buf, size, file.c_str());
    });
    release(file);
    return names;
}

bool eraseSection(const std::string& path, const std::string& section) {
    const platform::ExitGuard whole; // an end asked for now waits for the write
    const std::wstring file = profilePath(path);
    const bool ok =
        ::WritePrivateProfileStringW(wide(section).c_str(), nullptr, nullptr, file.c_str()) != 0;
    release(file);
    return ok;
}

bool deleteKey(const std::string& path, const std::string& section, const std::string& key) {
    const platform::ExitGuard whole; // an end asked for now waits for the write
    const std::wstring file = profilePath(path);
    const bool ok = ::WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), nullptr,
                                                 file.c_str()) != 0;
    release(file);
    return ok;
}

} // namespace vordex::winprofile
