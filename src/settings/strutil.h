// Small text helpers of the settings code (ASCII case, trimming as the system
// trims: every character up to and including the space).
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

} // namespace vordex::strutil
