#pragma once

class Database;

// The tables of the session and usage routes, created on first use of each database: those routes
// keep their schema beside them.
namespace SyncTables {
// False when the tables could not be made; the caller answers 500.
[[nodiscard]] bool prepare(Database& database);
}
