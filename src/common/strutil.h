// Small text helpers shared by the core (ASCII case, trimming as the system
// trims: every character up to and including the space, file-name parts).
#pragma once

#include <string>
#include <string_view>

namespace vordex::strutil {

inline bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Removes leading and trailing spaces and control characters.
inline std::string trim(std::string_view s) {
    while (!s.empty() && isBlankOrControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlankOrControl(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

inline std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

inline std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Equal without regard to ASCII case.
inline bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Case-insensitive (ASCII) substring test.
inline bool containsNoCase(const std::string& haystack, const std::string& needle) {
    return upperAscii(haystack).find(upperAscii(needle)) != std::string::npos;
}

// File-name part of a path ('/' or '\\' separated).
inline std::string fileNamePart(const std::string& path) {
    const auto p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// Extension of a file name: from its last "." after the last "\\", "/" or
// ":"; empty when there is none.
inline std::string extractFileExt(const std::string& fileName) {
    const auto pos = fileName.find_last_of(".\\/:");
    if (pos == std::string::npos || fileName[pos] != '.')
        return {};
    return fileName.substr(pos);
}

// A text for a terminal or a report: CR line breaks become line feeds, and
// every other control character is written as \xNN, so that nothing from a
// settings file or a server can steer the terminal.
inline std::string forTerminal(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r' || c == '\n') {
            out += '\n';
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += ch;
        }
    }
    return out;
}

// The core's CR line breaks as line feeds (for JSON output).
inline std::string withLineFeeds(std::string text) {
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

} // namespace vordex::strutil
