#include "db/conntext.h"

#include "common/erp.h"
#include "db/textutil.h"

namespace vordex {

using db::trim;

namespace {

// Position of the colon that ends the node, or npos.
std::size_t nodeEnd(const std::string& s) {
    if (!s.empty() && s[0] == '[') {
        const auto bracket = s.find(']');
        // For "[::1]/3050:db" the colon is searched from the ']', so the address's own colons are
        // skipped; a bracket that is never closed gives npos, and the text stays whole.
        return bracket == std::string::npos ? std::string::npos : s.find(':', bracket);
    }
    return s.find(':');
}

bool isDriveLetter(const std::string& node) {
    return node.size() == 1 &&
           ((node[0] >= 'A' && node[0] <= 'Z') || (node[0] >= 'a' && node[0] <= 'z'));
}

} // namespace

ConnectionTextParts splitConnectionText(const std::string& text) {
    ConnectionTextParts parts;
    const std::string s = trim(text);
    const auto colon = nodeEnd(s);
    // A one-letter node is read as a drive; the original untrimmed text is kept then, while split
    // parts are trimmed.
    if (colon == std::string::npos || isDriveLetter(trim(s.substr(0, colon)))) {
        parts.database = text;
        return parts;
    }
    parts.split = true;
    const std::string node = s.substr(0, colon);
    const auto slash = node.find('/');
    // With no '/', substr(0, npos) takes the whole node as the server: "srv:db" gives server "srv"
    // and the default port, with portGiven false.
    parts.server = trim(node.substr(0, slash));
    if (slash != std::string::npos) {
        parts.port = trim(node.substr(slash + 1));
        parts.portGiven = true;
    }
    // "srv/:db" also falls back to kDefaultPort here, yet portGiven stays true.
    if (parts.port.empty())
        parts.port = kDefaultPort;
    parts.database = trim(s.substr(colon + 1));
    return parts;
}

std::string attachName(const std::string& connectionText) {
    const ConnectionTextParts parts = splitConnectionText(connectionText);
    if (!parts.split)
        return connectionText;
    if (parts.server.empty())
        return parts.database;
    return parts.server + "/" + parts.port + ":" + parts.database;
}

net::HostPort serverAddress(const std::string& connectionText) {
    const ConnectionTextParts parts = splitConnectionText(connectionText);
    if (!parts.split || parts.server.empty())
        return {kDefaultHost, kDefaultPort};
    return {parts.server, parts.port};
}

} // namespace vordex
