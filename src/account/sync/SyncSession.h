#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One finished dictation as the session sync queue keeps it and as the uploader sends it.
struct SyncSession {
    QString id;
    QDateTime timestamp; // whole seconds, UTC on the wire
    QString rawWhisper;
    QString finalText;
    std::optional<QString> appBundleID;
    std::optional<QString> appName;
    QString locale;
    QString appVersion;
    std::optional<QString> corrected;
    std::optional<double> editRatio;

    bool operator==(const SyncSession&) const = default;

    // Absent optional fields are left out; no nulls are written.
    [[nodiscard]] QJsonObject toJson() const;
    // None when a required key is missing, a value has the wrong type, or "ts" is not
    // whole-second ISO 8601 in UTC.
    [[nodiscard]] static std::optional<SyncSession> fromJson(const QJsonObject& object);
    // One compact JSON object without a line end.
    [[nodiscard]] QByteArray toLine() const;
    [[nodiscard]] static std::optional<SyncSession> fromLine(const QByteArray& line);

    // 2025-03-01T09:15:00Z; none for any other form (fractions, offsets, missing zone).
    [[nodiscard]] static QString formatTimestamp(const QDateTime& date);
    [[nodiscard]] static std::optional<QDateTime> parseTimestamp(const QString& text);
};
