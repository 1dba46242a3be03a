/*
 * Path and text helpers: a path's parent folder, the separator of the server or of a path, a
 * year's data folder, and one-line text.
 */
#include "station/text.h"

#include "station/fields.h"

namespace vordex::station {

namespace {
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}
} // namespace

std::string getPastaPai(const std::string& path, char separator) {
    std::string text = trim(path);
    // Either kind of final separator is dropped here, whatever `separator` is: "C:\A\B\" becomes
    // "C:\A\B", and the cut then gives "C:\A\".
    if (!text.empty() && isSeparator(text.back()))
        text.pop_back();
    auto pos = text.rfind(separator);
    if (pos == std::string::npos)
        return {};
    return text.substr(0, pos + 1);
}

char serverSeparator(const std::string& edSO) {
    return edSO == kOsWindows ? '\\' : '/';
}

char pathSeparatorOf(const std::string& path) {
    return path.find('/') != std::string::npos ? '/' : '\\';
}

std::string yearFolder(const std::string& edCaminho, const std::string& edAno,
                       const std::string& edSO) {
    if (edCaminho.empty())
        return {};
    // The path's own last separator is reused: "D:\dados\" with year "2010" gives
    // "D:\dados\ARQ2010\".
    if (isSeparator(edCaminho.back()))
        return edCaminho + "ARQ" + edAno + edCaminho.back();
    const char sep = serverSeparator(edSO);
    return edCaminho + sep + "ARQ" + edAno + sep;
}

std::string withoutLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

} // namespace vordex::station
