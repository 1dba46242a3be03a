#include "station/text.h"

namespace vordex::station {

namespace {
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}
} // namespace

std::string trim(const std::string& s) {
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && isBlank(s[first]))
        ++first;
    while (last > first && isBlank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string extractFileExt(const std::string& fileName) {
    auto pos = fileName.find_last_of(".\\/:");
    if (pos == std::string::npos || fileName[pos] != '.')
        return {};
    return fileName.substr(pos);
}

std::string getPastaPai(const std::string& path, char separator) {
    std::string text = trim(path);
    if (!text.empty() && isSeparator(text.back()))
        text.pop_back();
    auto pos = text.rfind(separator);
    if (pos == std::string::npos)
        return {};
    return text.substr(0, pos + 1);
}

char separadorServidor(const std::string& edSO) {
    return edSO == "WINDOWS" ? '\\' : '/';
}

char separadorDoCaminho(const std::string& path) {
    return path.find('/') != std::string::npos ? '/' : '\\';
}

std::string pastaDoAno(const std::string& edCaminho, const std::string& edAno,
                       const std::string& edSO) {
    if (edCaminho.empty())
        return {};
    if (isSeparator(edCaminho.back()))
        return edCaminho + "ARQ" + edAno + edCaminho.back();
    const char sep = separadorServidor(edSO);
    return edCaminho + sep + "ARQ" + edAno + sep;
}

} // namespace vordex::station
