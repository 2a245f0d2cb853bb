#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

// One dictation as the history keeps it; one line of history.jsonl.
struct TranscriptionRecord {
    QString id;
    QDateTime timestamp; // UTC
    QString raw;
    QString finalText;
    std::optional<QString> targetBundleID;
    std::optional<double> durationSeconds;
    std::optional<QString> audioFile;
    std::optional<QString> aiText;
    std::optional<QString> title;
    std::optional<qint64> updatedAtMs;
    std::optional<QString> preEditText;

    // A record with a new upper-case UUID id; with editTime, updatedAtMs is set to it.
    static TranscriptionRecord make(QDateTime timestamp, QString raw, QString finalText,
        std::optional<QString> targetBundleID = std::nullopt, std::optional<double> durationSeconds = std::nullopt,
        std::optional<QDateTime> editTime = std::nullopt);

    [[nodiscard]] qint64 editStampMs() const;
    [[nodiscard]] QString displayTitle() const;
    [[nodiscard]] bool sameId(const QString& other) const { return id.compare(other, Qt::CaseInsensitive) == 0; }

    bool operator==(const TranscriptionRecord& other) const = default;
};

// Why a history line was rejected: the first failing field.
struct HistoryLineRejection {
    QString field;
};

// One compact JSON object without line feed. A non-finite duration is left out, so every record is writable.
[[nodiscard]] QByteArray encodeHistoryLine(const TranscriptionRecord& record);
// A line without an id gets an id derived from the line's bytes, the same at every read.
// position: the line's index in its file; an id-less line's id is derived from the line and it, so
// two identical id-less lines get different ids, each the same at every read.
[[nodiscard]] std::variant<TranscriptionRecord, HistoryLineRejection> decodeHistoryLine(
    const QByteArray& line, qsizetype position = 0);

// The written form of a timestamp: UTC, whole seconds (never later than the time), suffix Z.
[[nodiscard]] QString historyTimestampText(const QDateTime& time);
[[nodiscard]] std::optional<QDateTime> parseHistoryTimestamp(const QString& text);
