#pragma once

#include <QString>

#include <optional>

// The Italian reason when SQL text changes data or its shape: DROP, TRUNCATE, DELETE, UPDATE, ALTER … DROP;
// nothing otherwise (reading, inserting). Pure; any thread.
std::optional<QString> sqlStatementsReason(const QString& sql);
