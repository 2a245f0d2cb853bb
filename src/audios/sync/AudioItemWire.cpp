/*
 * Converts audio items between memory and the JSON exchanged with a sync server, and packs them
 * into push requests. Items come from a local record, a deletion or received JSON; encoded() gives
 * the form that is sent and cached() a compact one with the extra audio and revision fields.
 * Decoding treats a value of the wrong type as absent and rejects input only when a required field
 * is missing. For pushing, fitPushItem shrinks one item to a byte budget and batchPushItems groups
 * items under count and byte limits. Both measure real encoded bytes, so they follow any change to
 * encoded().
 */
#include "audios/sync/AudioItemWire.h"

#include "history/TranscriptionRecord.h"
#include "platform/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

const QString kId = QStringLiteral("id");

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // JSON numbers are read as doubles. The bounds lie just inside the 64-bit range, about
    // 9.22e18, because converting a double outside it is undefined. Fractions are cut toward zero:
    // 3.9 gives 3 and -3.9 gives -3.
    const double number = value.toDouble();
    // Out of range reads as absent, like any other value of the wrong kind.
    if (!std::isfinite(number) || number >= 9.2e18 || number <= -9.2e18)
        return std::nullopt;
    return qint64(std::trunc(number));
}

std::optional<bool> boolean(const QJsonValue& value)
{
    // Accepts flags sent as numbers too: 0 is false and 1 is true. A string such as "true" counts
    // as absent.
    if (value.isBool())
        return value.toBool();
    if (const auto number = integer(value))
        return *number != 0;
    return std::nullopt;
}

std::optional<QString> string(const QJsonValue& value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// Keeps the key in the object with an explicit null, where leaving it out would say nothing about
// the field.
QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> cut(const std::optional<QString>& text, qsizetype limit)
{
    // Absent stays absent and does not become an empty string, since the two are encoded
    // differently.
    if (!text)
        return std::nullopt;
    return Text::prefixFittingUTF16(*text, limit);
}

// Measures a complete request holding just this item, envelope included, so the result can be
// compared directly with a limit on the body.
qint64 encodedSize(const AudioItemWire& item, const QString& device)
{
    return AudiosWire::pushBody(device, { item }).size();
}

} // namespace

// The form sent in a push. Optional fields without a value are written as null, and has_audio,
// audio_mime, audio_bytes and rev are left out; cached() adds those.
QJsonObject AudioItemWire::encoded() const
{
    QJsonObject o;
    o.insert(kId, id);
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("device"), device);
    o.insert(QStringLiteral("platform"), platform);
    o.insert(QStringLiteral("created_at"), created_at);
    o.insert(QStringLiteral("updated_at"), updated_at);
    o.insert(QStringLiteral("deleted"), deleted);
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("title"), orNull(title));
    o.insert(QStringLiteral("raw"), orNull(raw));
    o.insert(QStringLiteral("ai_text"), orNull(ai_text));
    o.insert(QStringLiteral("summary"), orNull(summary));
    o.insert(QStringLiteral("summary_title"), orNull(summary_title));
    o.insert(QStringLiteral("duration_sec"), duration_sec ? QJsonValue(*duration_sec) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("app_bundle"), orNull(app_bundle));
    return o;
}

QJsonObject AudioItemWire::cached() const
{
    QJsonObject o = encoded();
    // Nulls can go because decode() reads a missing key and a null alike. erase() already returns
    // the next entry, so only the other branch advances.
    for (auto it = o.begin(); it != o.end();)
        it = it->isNull() ? o.erase(it) : it + 1;
    if (has_audio)
        o.insert(QStringLiteral("has_audio"), *has_audio);
    if (audio_mime)
        o.insert(QStringLiteral("audio_mime"), *audio_mime);
    if (audio_bytes)
        o.insert(QStringLiteral("audio_bytes"), *audio_bytes);
    if (rev)
        o.insert(QStringLiteral("rev"), *rev);
    return o;
}

std::optional<AudioItemWire> AudioItemWire::decode(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // The id is the only required field. Missing text fields become empty, times become 0 and
    // deleted becomes false, while optional fields stay unset so that "not given" can be told from
    // a real value.
    const auto id = string(o.value(kId));
    if (!id)
        return std::nullopt;
    AudioItemWire w;
    w.id = *id;
    w.kind = string(o.value(QStringLiteral("kind"))).value_or(QString());
    w.device = string(o.value(QStringLiteral("device"))).value_or(QString());
    w.platform = string(o.value(QStringLiteral("platform"))).value_or(QString());
    w.text = string(o.value(QStringLiteral("text"))).value_or(QString());
    w.created_at = integer(o.value(QStringLiteral("created_at"))).value_or(0);
    w.updated_at = integer(o.value(QStringLiteral("updated_at"))).value_or(0);
    w.deleted = boolean(o.value(QStringLiteral("deleted"))).value_or(false);
    w.has_audio = boolean(o.value(QStringLiteral("has_audio")));
    w.audio_bytes = integer(o.value(QStringLiteral("audio_bytes")));
    w.rev = integer(o.value(QStringLiteral("rev")));
    const QJsonValue duration = o.value(QStringLiteral("duration_sec"));
    if (duration.isDouble())
        w.duration_sec = duration.toDouble();
    w.title = string(o.value(QStringLiteral("title")));
    w.raw = string(o.value(QStringLiteral("raw")));
    w.ai_text = string(o.value(QStringLiteral("ai_text")));
    w.summary = string(o.value(QStringLiteral("summary")));
    w.summary_title = string(o.value(QStringLiteral("summary_title")));
    w.app_bundle = string(o.value(QStringLiteral("app_bundle")));
    w.audio_mime = string(o.value(QStringLiteral("audio_mime")));
    return w;
}

AudioItemWire AudioItemWire::fromRecord(const TranscriptionRecord& record, const QString& device)
{
    AudioItemWire w;
    // Ids are lowered here, so the same record gives the same id whatever case it was stored in.
    w.id = record.id.toLower();
    w.kind = QStringLiteral("dictation");
    w.device = device;
    w.platform = QStringLiteral("mac");
    w.created_at = AudiosWire::milliseconds(record.timestamp);
    // A record without an update time counts as last changed when it was created.
    w.updated_at = record.updatedAtMs.value_or(w.created_at);
    // Long fields are shortened to the limits given here, 200 for title and app_bundle and 100000
    // for the texts, before any request size is measured.
    w.title = cut(record.title, 200);
    w.text = Text::prefixFittingUTF16(record.finalText, 100000);
    w.raw = Text::prefixFittingUTF16(record.raw, 100000);
    w.ai_text = cut(record.aiText, 100000);
    w.duration_sec = record.durationSeconds;
    w.app_bundle = cut(record.targetBundleID, 200);
    return w;
}

AudioItemWire AudioItemWire::tombstone(const QString& id, const QString& kind, qint64 createdAt, qint64 updatedAt,
    const std::optional<QString>& device, const std::optional<QString>& platform, const QString& thisDevice)
{
    // A deletion carries identity, origin and times but no content: text stays empty and the
    // optional fields are encoded as null.
    AudioItemWire w;
    w.id = id;
    w.kind = kind;
    // The item's own origin is kept when known. Otherwise the deletion is put down to this device,
    // and the platform follows from the kind: "import" gives "ios", anything else "mac".
    w.device = device.value_or(thisDevice);
    w.platform = platform.value_or(kind == QLatin1String("import") ? QStringLiteral("ios") : QStringLiteral("mac"));
    w.created_at = createdAt;
    w.updated_at = updatedAt;
    w.deleted = true;
    return w;
}

std::optional<AudiosPushResponse> AudiosPushResponse::decode(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    AudiosPushResponse r;
    if (o.value(QStringLiteral("ok")).isBool())
        r.ok = o.value(QStringLiteral("ok")).toBool();
    r.skipped = string(o.value(QStringLiteral("skipped")));
    // A missing "results" reads as an empty list. A single entry without a string id or a boolean
    // applied rejects the whole response, unlike a pulled page, where a bad item is skipped.
    for (const QJsonValue& value : o.value(QStringLiteral("results")).toArray()) {
        const QJsonObject result = value.toObject();
        const QJsonValue applied = result.value(QStringLiteral("applied"));
        if (!result.value(kId).isString() || !applied.isBool())
            return std::nullopt;
        AudiosPushResult item;
        item.id = result.value(kId).toString();
        item.applied = applied.toBool();
        item.rev = integer(result.value(QStringLiteral("rev")));
        if (result.value(QStringLiteral("has_audio")).isBool())
            item.has_audio = result.value(QStringLiteral("has_audio")).toBool();
        item.reason = string(result.value(QStringLiteral("reason")));
        r.results.push_back(std::move(item));
    }
    return r;
}

std::optional<AudiosPullResponse> AudiosPullResponse::decode(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    const QJsonValue items = o.value(QStringLiteral("items"));
    const auto cursor = integer(o.value(QStringLiteral("cursor")));
    const QJsonValue more = o.value(QStringLiteral("more"));
    // All three are required: without the cursor and the more flag a caller could not tell where
    // to continue or whether to. The epoch may be missing.
    if (!items.isArray() || !cursor || !more.isBool())
        return std::nullopt;
    AudiosPullResponse page;
    page.cursor = *cursor;
    page.more = more.toBool();
    page.epoch = integer(o.value(QStringLiteral("epoch")));
    // One malformed item does not cost the account the rest of the page: it is counted and skipped
    // (the page's cursor then moves past it, as the server meant).
    for (const QJsonValue& value : items.toArray()) {
        if (auto item = AudioItemWire::decode(value))
            page.items.push_back(std::move(*item));
        else
            ++page.malformed;
    }
    return page;
}

namespace AudiosWire {

std::optional<QString> errorReason(const std::optional<QByteArray>& body)
{
    if (!body)
        return std::nullopt;
    // A body that is not a JSON object reads as an empty one, so the result is simply no reason.
    const QJsonDocument document = QJsonDocument::fromJson(*body);
    return string(document.object().value(QStringLiteral("error")));
}

// The device is named on the envelope as well as in each item, and the two can differ: a tombstone
// may keep another device's name.
QByteArray pushBody(const QString& device, const std::vector<AudioItemWire>& items)
{
    QJsonArray array;
    for (const AudioItemWire& item : items)
        array.append(item.encoded());
    return QJsonDocument(QJsonObject { { QStringLiteral("device"), device }, { QStringLiteral("items"), array } })
        .toJson(QJsonDocument::Compact);
}

bool isSafeId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,128}$"));
    // The dot is an allowed character, so "." and "..", which mean the current and parent
    // directory in a path, match the pattern and have to be excluded by name.
    return pattern.match(id).hasMatch() && id != QLatin1String(".") && id != QLatin1String("..");
}

qint64 milliseconds(const QDateTime& date)
{
    return date.toMSecsSinceEpoch();
}

} // namespace AudiosWire

std::optional<AudioItemWire> fitPushItem(const AudioItemWire& item, const QString& device, qint64 budget)
{
    // Gives up the least necessary text first: ai_text, then raw as well, but not text itself.
    // With a budget of 1000, an item of 1500 bytes whose ai_text takes 600 fits at about 900 and
    // keeps raw. No value means that even the reduced item is too large.
    if (encodedSize(item, device) <= budget)
        return item;
    AudioItemWire trimmed = item;
    trimmed.ai_text.reset();
    if (encodedSize(trimmed, device) <= budget)
        return trimmed;
    trimmed.raw.reset();
    if (encodedSize(trimmed, device) <= budget)
        return trimmed;
    return std::nullopt;
}

std::vector<std::vector<AudioItemWire>> batchPushItems(
    const std::vector<AudioItemWire>& items, const QString& device, int itemLimit, qint64 byteLimit)
{
    // Size of the request with no items, which every batch pays once.
    const qint64 base = AudiosWire::pushBody(device, {}).size();
    std::vector<std::vector<AudioItemWire>> batches;
    std::vector<AudioItemWire> current;
    qint64 running = base;
    for (const AudioItemWire& item : items) {
        // The extra byte is the comma between items. The first item has none, so the running total
        // is one byte above the true size and does not underestimate it.
        const qint64 cost = QJsonDocument(item.encoded()).toJson(QJsonDocument::Compact).size() + 1;
        // With base 30, a limit of 100 and items costing 40, the first brings the total to 70 and
        // the second would make 110, so it opens a new batch. An empty batch takes its first item
        // whatever the size: this avoids empty batches, and an item above the limit travels alone.
        if (!current.empty() && (qsizetype(current.size()) >= itemLimit || running + cost > byteLimit)) {
            batches.push_back(std::move(current));
            // A moved-from vector has no guaranteed content, so it is reset before reuse.
            current = {};
            running = base;
        }
        current.push_back(item);
        running += cost;
    }
    // The loop only stores a batch when the next item does not fit, so the last one is added here.
    // With no items the result is empty.
    if (!current.empty())
        batches.push_back(std::move(current));
    return batches;
}
