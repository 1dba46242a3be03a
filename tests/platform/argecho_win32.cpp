// Helper of the Windows platform test: writes the arguments it received
// (after the first) as UTF-8 lines into the file named by its first argument,
// and exits with the number of arguments written.
#include <windows.h>

#include <shellapi.h>

#include <string>

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 255;
    std::string out;
    for (int i = 2; i < argc; ++i) {
        const std::wstring w = argv[i];
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0,
                                            nullptr, nullptr);
        std::string line(std::size_t(n), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), line.data(), n, nullptr,
                              nullptr);
        out += line + "\n";
    }
    HANDLE h = ::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 254;
    DWORD written = 0;
    const bool ok = ::WriteFile(h, out.data(), DWORD(out.size()), &written, nullptr);
    ::CloseHandle(h);
    return ok ? argc - 2 : 253;
}
