// What the maintenance commands ask of a base: who else is attached to it (the
// stations and programs that must leave before a restore replaces it or a
// sweep runs alone) and how many tables and indexes it holds (the steps of a
// backup or restore).
#pragma once

#include "db/connection.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vordex::db {

struct AttachedProcess {
    std::string address; // the station's address as the server saw it ("" for a local one)
    std::string process; // the program's path, as its client reported it
    std::string user;    // the account it logged in with
    std::string since;   // when it attached, as the server reads its clock
};

// Every attachment to the base of `connection` but its own and the server's
// own workers, oldest first. Opens the connection when needed.
std::vector<AttachedProcess> otherAttachments(TFDConnection& connection);

struct BaseShape {
    std::size_t tables = 0;  // user tables (views left out)
    std::size_t indexes = 0; // user indexes
};
// Read on `connection` (opened when needed).
BaseShape baseShape(TFDConnection& connection);

} // namespace vordex::db
