// The top-level windows of the session, for the walk-through of the installed
// program: lists the visible ones, or asks one to close as its close box does.
//   janelas list         one line per visible window: handle, a tab, its title (UTF-8)
//   janelas close HANDLE posts WM_CLOSE to that window
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const std::wstring& w) {
    if (w.empty())
        return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

BOOL CALLBACK listOne(HWND hwnd, LPARAM) {
    if (!::IsWindowVisible(hwnd))
        return TRUE;
    wchar_t title[512] = {};
    const int n = ::GetWindowTextW(hwnd, title, int(std::size(title)));
    const std::string line = std::to_string(reinterpret_cast<std::uintptr_t>(hwnd)) + "\t" +
                             utf8(std::wstring(title, std::size_t(n > 0 ? n : 0))) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list" && argc == 2) {
        ::EnumWindows(listOne, 0);
        std::fflush(stdout);
        return 0;
    }
    if (command == "close" && argc == 3) {
        const auto hwnd = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 10));
        if (!::IsWindow(hwnd)) {
            std::fprintf(stderr, "janelas: no window %s\n", argv[2]);
            return 1;
        }
        return ::PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: janelas list | janelas close HANDLE\n");
    return 2;
}
