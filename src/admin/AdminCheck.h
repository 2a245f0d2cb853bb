#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Whether an e-mail belongs to one of the product's administrators: it only decides which entry points
// are offered; the server still refuses anybody else's token.
[[nodiscard]] bool isAdminEmail(const std::optional<QString>& email);
// The built-in addresses, lower case.
[[nodiscard]] const QStringList& administratorEmails();
