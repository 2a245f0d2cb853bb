#pragma once

#include "agent/bridge/JSONValue.h"

#include <QMap>
#include <QString>

#include <optional>

// The envelope of one bridge request line.
struct AgentRequest {
    int qv = 1;
    QString kind = QStringLiteral("hook");
    QMap<QString, QString> env;
    JSONValue payload;
    std::optional<double> waitSeconds;

    // Reads every key on its own: a key that is absent or of another type takes its default
    // (an "env" with one non-string value becomes empty). Fails only when the JSON is not an object.
    [[nodiscard]] static std::optional<AgentRequest> fromJson(const QByteArray& line);
    // Writes "qv", "kind", "env", "payload" always and "waitSeconds" when present.
    [[nodiscard]] QByteArray toJson() const;

    bool operator==(const AgentRequest&) const = default;
};
