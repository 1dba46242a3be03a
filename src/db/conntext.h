// The connection text of a base (server/port:path, or a bare path) and the one
// rule that reads it as server, port and path: the rule of the connection
// set-up, of the services, of the attachment and of every diagnosis step.
#pragma once

#include "net/probe.h"

#include <string>

namespace vordex {

// Parts of a connection text. `split` is false when the text is kept whole.
struct ConnectionTextParts {
    bool split = false;
    std::string server;
    std::string port;
    std::string database;
    bool portGiven = false; // the text named the port ("server/port:")
};

// The split rule. A text names a server when it holds a colon and what stands
// before its first colon (the node; an IPv6 address in brackets is read whole)
// is no drive letter: the server is the node up to its first "/", the port what
// follows that "/" (3050 when there is none, or nothing), the path all that follows the
// colon, each trimmed. This is how the Firebird client reads the name it is
// handed. Any other text (a bare path, "C:\db\X.FDB") is not split: database =
// the text unchanged, server and port empty (the caller keeps its own).
ConnectionTextParts splitConnectionText(const std::string& text);

// The name handed to the client for a connection text: "server/port:path" from
// the split (the port 3050 written out when the text names none, since the
// client would otherwise take the port of its own configuration); the path
// alone when the server part is empty; a text that is not split, unchanged.
std::string attachName(const std::string& connectionText);

// Host and port that a connection text reaches: the split's server and port,
// or, for a text without a server, the server of this machine on Firebird's
// port ("localhost", "3050"), as a fresh helper's services take it.
net::HostPort serverAddress(const std::string& connectionText);

} // namespace vordex
