#pragma once

#include <QString>

#include <initializer_list>

class Database;

namespace httplib {
struct Response;
}

// The tables of the session, usage and feedback routes, created on first use of each database: those
// routes keep their schema beside them.
namespace SyncTables {
// False when the tables could not be made, the 500 reply already given.
[[nodiscard]] bool prepare(Database& database, httplib::Response& response);
// The same for another group of routes' own statements, run once per database under that group's name.
[[nodiscard]] bool prepareSchema(Database& database, const QString& group,
    std::initializer_list<const char*> statements, httplib::Response& response);
}
