// The top-level windows of the session, for the walk-through of the installed
// program: lists the visible ones, or asks one to close as its close box does;
// and the face the system draws for a family name; or types keys into one as
// a user does.
//   janelas list         one line per visible window: handle, a tab, its title (UTF-8)
//   janelas close HANDLE posts WM_CLOSE to that window
//   janelas face FAMILY  the face the system selects for FAMILY (UTF-8)
//   janelas keys HANDLE KEY...  brings the window to the front and types each
//                        KEY: a letter or digit, "tab", "space", "right", with
//                        "alt+", "ctrl+" or "shift+" before it
//   janelas click HANDLE X Y  brings the window to the front and clicks the
//                        left button at X, Y of the screen
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The face GDI selects for `family` at the windows' size: the family itself
// where the system has it, else its substitute.
std::string faceFor(const std::string& family) {
    std::wstring wide(family.size(), L'\0');
    wide.resize(std::size_t(::MultiByteToWideChar(CP_UTF8, 0, family.data(), int(family.size()),
                                                  wide.data(), int(wide.size()))));
    const HFONT font = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH, wide.c_str());
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, int(std::size(face)), face);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(font);
    return utf8(face);
}

INPUT keyInput(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

// Presses and releases one key with its modifiers; false for a name it does not know.
bool typeKey(std::string key) {
    std::vector<WORD> mods;
    for (const auto& [prefix, vk] : {std::pair{"alt+", VK_MENU}, std::pair{"ctrl+", VK_CONTROL},
                                     std::pair{"shift+", VK_SHIFT}}) {
        while (key.rfind(prefix, 0) == 0) {
            mods.push_back(WORD(vk));
            key.erase(0, std::string(prefix).size());
        }
    }
    WORD vk = 0;
    if (key == "tab")
        vk = VK_TAB;
    else if (key == "space")
        vk = VK_SPACE;
    else if (key == "right")
        vk = VK_RIGHT;
    else if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
        vk = WORD(std::toupper(static_cast<unsigned char>(key[0])));
    else
        return false;
    std::vector<INPUT> in;
    for (WORD m : mods)
        in.push_back(keyInput(m, false));
    in.push_back(keyInput(vk, false));
    in.push_back(keyInput(vk, true));
    for (auto it = mods.rbegin(); it != mods.rend(); ++it)
        in.push_back(keyInput(*it, true));
    return ::SendInput(UINT(in.size()), in.data(), sizeof(INPUT)) == in.size();
}

// Moves the pointer to `x`, `y` of the screen and clicks the left button there.
bool click(int x, int y) {
    if (!::SetCursorPos(x, y))
        return false;
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return ::SendInput(2, in, sizeof(INPUT)) == 2;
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
    if (command == "face" && argc == 3) {
        std::printf("%s\n", faceFor(argv[2]).c_str());
        return 0;
    }
    if (command == "keys" && argc >= 4) {
        const auto hwnd = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 10));
        if (!::IsWindow(hwnd)) {
            std::fprintf(stderr, "janelas: no window %s\n", argv[2]);
            return 1;
        }
        ::SetForegroundWindow(hwnd);
        for (int i = 3; i < argc; ++i) {
            if (!typeKey(argv[i])) {
                std::fprintf(stderr, "janelas: cannot type %s\n", argv[i]);
                return 1;
            }
            ::Sleep(100); // each key handled before the next, as typed
        }
        return 0;
    }
    if (command == "click" && argc == 5) {
        const auto hwnd = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 10));
        if (!::IsWindow(hwnd)) {
            std::fprintf(stderr, "janelas: no window %s\n", argv[2]);
            return 1;
        }
        ::SetForegroundWindow(hwnd);
        return click(std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: janelas list | janelas close HANDLE | janelas face FAMILY | "
                         "janelas keys HANDLE KEY... | janelas click HANDLE X Y\n");
    return 2;
}
