/*
 * Byte-wise text helpers returning new strings: trimming, ASCII case folding, case-blind search
 * and the last path component.
 */
#include "db/textutil.h"

#include <cctype>

namespace vordex::db {

std::string trim(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    // Every byte at or below the space counts as blank, so control bytes are trimmed too; an
    // all-blank string yields empty.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool containsNoCase(const std::string& haystack, const std::string& needle) {
    return upperAscii(haystack).find(upperAscii(needle)) != std::string::npos;
}

std::string fileNamePart(const std::string& path) {
    const auto p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

} // namespace vordex::db
