#pragma once

#include <QJsonArray>
#include <QString>

#include <optional>

// The OpenAI-compatible chat service's answer to these messages; none when it cannot be reached or answers
// nothing usable.
[[nodiscard]] std::optional<QString> askChatModel(const QString& base, const QJsonArray& messages);
