#include "db/fb/dynlib.h"

#include "platform/win32text.h"

#include <windows.h>

#include <algorithm>

namespace vordex::fb {

namespace {
// The system's text for an error code, without its trailing line break.
std::string systemMessage(DWORD code) {
    std::string msg = platform::win32::systemText(code);
    while (!msg.empty() && (msg.back() == '.' || msg.back() == ' '))
        msg.pop_back();
    if (msg.empty())
        return "Windows error " + std::to_string(code);
    return msg + " (error " + std::to_string(code) + ")";
}
} // namespace

void* openLibrary(const std::string& path, std::string& error) {
    std::wstring w = platform::win32::wide(path);
    // A path with a folder: the DLLs that the library needs are looked for
    // beside it first. A bare name goes through the system's search.
    const bool hasFolder = w.find_first_of(L"\\/") != std::wstring::npos;
    std::replace(w.begin(), w.end(), L'/', L'\\');
    HMODULE lib =
        ::LoadLibraryExW(w.c_str(), nullptr, hasFolder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    if (!lib)
        error = systemMessage(::GetLastError());
    return reinterpret_cast<void*>(lib);
}

void* librarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace vordex::fb
