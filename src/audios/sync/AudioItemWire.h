#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

struct TranscriptionRecord;

// One synced item: a dictation (of this or another device) or an imported recording. Also the
// in-memory model of an imported recording in the audios section.
struct AudioItemWire {
    QString id;
    QString kind; // "dictation" or "import"
    QString device;
    QString platform;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    bool deleted = false;
    std::optional<QString> title;
    QString text;
    std::optional<QString> raw;
    std::optional<QString> ai_text;
    std::optional<QString> summary;
    std::optional<QString> summary_title;
    std::optional<double> duration_sec;
    std::optional<QString> app_bundle;
    // The server's own fields: read, never sent.
    std::optional<bool> has_audio;
    std::optional<QString> audio_mime;
    std::optional<qint64> audio_bytes;
    std::optional<qint64> rev;

    bool operator==(const AudioItemWire&) const = default;

    // What the client sends: the seven optional texts always present (null when absent), never the server's fields.
    [[nodiscard]] QJsonObject encoded() const;
    // The imports cache's form: every present field, the server's included; absent ones left out.
    [[nodiscard]] QJsonObject cached() const;
    // Lenient per field; none only when id is not a string.
    [[nodiscard]] static std::optional<AudioItemWire> decode(const QJsonValue& value);

    [[nodiscard]] static AudioItemWire fromRecord(const TranscriptionRecord& record, const QString& device);
    // The wire item of a pending deletion.
    [[nodiscard]] static AudioItemWire tombstone(const QString& id, const QString& kind, qint64 createdAt,
        qint64 updatedAt, const std::optional<QString>& device, const std::optional<QString>& platform,
        const QString& thisDevice);
};

struct AudiosPushResult {
    QString id;
    bool applied = false;
    std::optional<qint64> rev;
    std::optional<bool> has_audio;
    std::optional<QString> reason;
};

struct AudiosPushResponse {
    std::optional<bool> ok;
    std::vector<AudiosPushResult> results;
    std::optional<QString> skipped;
    [[nodiscard]] static std::optional<AudiosPushResponse> decode(const QByteArray& body);
};

struct AudiosPullResponse {
    std::vector<AudioItemWire> items;
    qint64 cursor = 0;
    bool more = false;
    std::optional<qint64> epoch;
    // Items that were not objects with a string id (a server fault), left out of items.
    int malformed = 0;
    [[nodiscard]] static std::optional<AudiosPullResponse> decode(const QByteArray& body);
};

namespace AudiosWire {
// The "error" of a refusal body, when it has one.
[[nodiscard]] std::optional<QString> errorReason(const std::optional<QByteArray>& body);
[[nodiscard]] QByteArray pushBody(const QString& device, const std::vector<AudioItemWire>& items);
// An id that may become a file name or a URL path segment: letters, digits, ".", "_", "-", at most
// 128 characters, and not "." or "..".
[[nodiscard]] bool isSafeId(const QString& id);
// Seconds since 1970 times 1000, rounded half away from zero.
[[nodiscard]] qint64 milliseconds(const QDateTime& date);
} // namespace AudiosWire

// The item as it is, without ai_text, or without ai_text and raw: the first whose one-item push body
// fits budget bytes; none when none does.
[[nodiscard]] std::optional<AudioItemWire> fitPushItem(const AudioItemWire& item, const QString& device, qint64 budget);
// Items in order, at most itemLimit a batch and about byteLimit bytes of push body.
[[nodiscard]] std::vector<std::vector<AudioItemWire>> batchPushItems(
    const std::vector<AudioItemWire>& items, const QString& device, int itemLimit, qint64 byteLimit);
