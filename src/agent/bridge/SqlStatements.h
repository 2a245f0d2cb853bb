#pragma once

#include <QString>

#include <optional>

// The Italian reason when SQL text drops a table or a database, truncates, or deletes every row of a
// table (DELETE without WHERE); nothing otherwise. Pure; any thread.
std::optional<QString> sqlStatementsReason(const QString& sql);
