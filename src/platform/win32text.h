// UTF-8 <-> UTF-16 at the Win32 boundary (Windows builds only). Invalid input
// never fails: it becomes U+FFFD. And the system's text for an error code.
#pragma once

#include "platform/win32handle.h"

#include <string>

#include <windows.h>

namespace vordex::platform::win32 {

inline std::wstring wide(const std::string& text) {
    if (text.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

inline std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

// The system's text for a Win32 or Winsock error code, without its trailing
// line break; empty when the system has none.
inline std::string systemText(DWORD code) {
    LocalMemory<wchar_t*> text;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(text.receive()), 0, nullptr);
    std::wstring w = n && text.get() ? std::wstring(text.get(), n) : std::wstring();
    while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' '))
        w.pop_back();
    return utf8(w);
}

} // namespace vordex::platform::win32
