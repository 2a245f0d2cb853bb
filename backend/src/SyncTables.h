#pragma once

class Database;

namespace httplib {
struct Response;
}

// The tables of the session, usage and feedback routes, created on first use of each database: those
// routes keep their schema beside them.
namespace SyncTables {
// False when the tables could not be made, the 500 reply already given.
[[nodiscard]] bool prepare(Database& database, httplib::Response& response);
}
