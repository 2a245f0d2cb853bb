/*
 * Turns a history record into one JSON line and back, along with the timestamp text used in both
 * directions. Encoding floors the time to whole seconds and leaves out absent optional values;
 * decoding checks field after field and answers with either the record or the name of the first
 * field that failed. Timestamps in the written form take a quick reader, and whatever it turns
 * down goes to a general one. New records get a random id, while id-less lines get one derived
 * from their content and position.
 */
#include "history/TranscriptionRecord.h"

#include "platform/JsonWriter.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>

// Without editTime the record has no updatedAtMs, and editStampMs then answers with the dictation
// time.
TranscriptionRecord TranscriptionRecord::make(QDateTime timestamp, QString raw, QString finalText,
    std::optional<QString> targetBundleID, std::optional<double> durationSeconds, std::optional<QDateTime> editTime)
{
    TranscriptionRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    record.timestamp = timestamp.toUTC();
    record.raw = std::move(raw);
    record.finalText = std::move(finalText);
    record.targetBundleID = std::move(targetBundleID);
    record.durationSeconds = durationSeconds;
    if (editTime)
        record.updatedAtMs = editTime->toMSecsSinceEpoch();
    return record;
}

// The fallback loses precision once saved: a record made at 12:00:00.700 stamps with those 700 ms
// in memory but without them after a reload, since the file keeps whole seconds.
qint64 TranscriptionRecord::editStampMs() const
{
    return updatedAtMs ? *updatedAtMs : timestamp.toMSecsSinceEpoch();
}

QString TranscriptionRecord::displayTitle() const
{
    if (title) {
        // A title of blanks alone counts as no title; finalText is returned untrimmed.
        const QString trimmed = title->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return finalText;
}

QString historyTimestampText(const QDateTime& time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    // The double remainder also rounds down before 1970, where % gives a negative result: 1700
    // becomes 1000, and -1 becomes -1000 rather than 0.
    const qint64 floored = ms - ((ms % 1000) + 1000) % 1000;
    return QDateTime::fromMSecsSinceEpoch(floored, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

namespace {
// The form the writer produces, read without the general ISO parser (it dominates a file load).
std::optional<QDateTime> parseWrittenForm(const QString& text)
{
    // The length is tested first, so the fixed positions read here and below exist.
    if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':' || text[19] != u'Z')
        return std::nullopt;
    auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int h = number(11, 2), m = number(14, 2), sec = number(17, 2);
    // An empty answer is not yet a refusal: parseHistoryTimestamp tries its general reader next.
    if (!date.isValid() || !QTime::isValid(h, m, sec))
        return std::nullopt;
    return QDateTime(date, QTime(h, m, sec), Qt::UTC);
}
} // namespace

std::optional<QDateTime> parseHistoryTimestamp(const QString& text)
{
    if (auto fast = parseWrittenForm(text))
        return fast;
    // The written form, plus fractions and numeric offsets; a time without a zone is refused.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})$"));
    // Checked before Qt parses, because Qt would read a text without a zone as local time and the
    // result would depend on the machine.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // 10:00:00+02:00 comes out as 08:00:00 UTC.
    return time.toUTC();
}

QByteArray encodeHistoryLine(const TranscriptionRecord& r)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), r.id);
    o.insert(QStringLiteral("ts"), historyTimestampText(r.timestamp));
    o.insert(QStringLiteral("raw"), r.raw);
    o.insert(QStringLiteral("final"), r.finalText);
    auto text = [&](const char* key, const std::optional<QString>& value) {
        // An absent value writes no key, which decodeHistoryLine reads back as absent; an empty
        // string is written and stays distinct from it.
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    text("bundle", r.targetBundleID);
    // JSON has no number for NaN or infinity.
    if (r.durationSeconds && std::isfinite(*r.durationSeconds))
        o.insert(QStringLiteral("dur"), *r.durationSeconds);
    text("audio", r.audioFile);
    text("ai", r.aiText);
    text("title", r.title);
    if (r.updatedAtMs)
        o.insert(QStringLiteral("upd"), *r.updatedAtMs); // an integer, written digit for digit
    text("orig", r.preEditText);
    return writeJsonLine(o);
}

namespace {
// A UUID text derived from the line and its place in the file, so an id-less record keeps its id
// across reads and a copy of the same line elsewhere in the file gets another one.
QString stableIdFor(const QByteArray& line, qsizetype position)
{
    QCryptographicHash hasher(QCryptographicHash::Sha256);
    // Trimmed, so white space around the line, such as a carriage return, does not change the id.
    hasher.addData(line.trimmed());
    // The length is given explicitly, since a zero byte alone would read as an empty C string.
    hasher.addData(QByteArrayView("\0", 1));
    hasher.addData(QByteArray::number(position));
    QByteArray hash = hasher.result().left(16);
    // Sets the version (5) and variant bits of a UUID and keeps the other hash bits: 0xAB becomes
    // 0x5B here, and 0xFF becomes 0xBF in byte 8.
    hash[6] = char((hash[6] & 0x0F) | 0x50);
    hash[8] = char((hash[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(hash).toString(QUuid::WithoutBraces).toUpper();
}

std::optional<qint64> readInt64(const QJsonValue& value)
{
    // toInteger answers exactly for integers and for doubles that are whole and fit; anything else
    // gives the default, so two different defaults tell a real 0 from a failure.
    if (const qint64 n = value.toInteger(0); n != 0)
        return n;
    // For 1.5 the first call gives 0 and this one 1, so the answer is empty; a stored 0 gives 0
    // both times.
    if (value.toInteger(1) == 0)
        return qint64(0);
    return std::nullopt;
}
} // namespace

// The order of the checks decides which field a rejection names. Keys not read here never reach
// the record, so writing it again drops them.
std::variant<TranscriptionRecord, HistoryLineRejection> decodeHistoryLine(const QByteArray& line, qsizetype position)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return HistoryLineRejection { QStringLiteral("(json)") };
    const QJsonObject o = doc.object();
    TranscriptionRecord r;

    // A missing or null id is derived, but one of another type rejects the line. encodeHistoryLine
    // writes the derived id out, so it no longer depends on the position after that.
    const QJsonValue id = o.value(QStringLiteral("id"));
    if (id.isString())
        r.id = id.toString();
    else if (id.isUndefined() || id.isNull())
        r.id = stableIdFor(line, position);
    else
        return HistoryLineRejection { QStringLiteral("id") };

    const QJsonValue ts = o.value(QStringLiteral("ts"));
    const auto time = ts.isString() ? parseHistoryTimestamp(ts.toString()) : std::nullopt;
    if (!time)
        return HistoryLineRejection { QStringLiteral("ts") };
    r.timestamp = *time;
    // Both texts must be present as strings; an empty one is accepted.
    for (const auto& [key, field] : { std::pair { "raw", &r.raw }, std::pair { "final", &r.finalText } }) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return HistoryLineRejection { QLatin1String(key) };
        *field = v.toString();
    }
    const std::pair<const char*, std::optional<QString>*> optionalTexts[]
        = { { "bundle", &r.targetBundleID }, { "audio", &r.audioFile }, { "ai", &r.aiText }, { "title", &r.title } };
    for (const auto& [key, field] : optionalTexts) {
        const QJsonValue v = o.value(QLatin1String(key));
        // Null means the same as a missing key; any other non-string rejects the whole line.
        if (v.isUndefined() || v.isNull())
            continue;
        if (!v.isString())
            return HistoryLineRejection { QLatin1String(key) };
        *field = v.toString();
    }
    const QJsonValue dur = o.value(QStringLiteral("dur"));
    if (dur.isDouble())
        r.durationSeconds = dur.toDouble();
    else if (!dur.isUndefined() && !dur.isNull())
        return HistoryLineRejection { QStringLiteral("dur") };
    // Unlike the fields above, a malformed upd or orig does not reject the line: it is read as
    // absent, and without upd editStampMs uses the timestamp.
    r.updatedAtMs = readInt64(o.value(QStringLiteral("upd")));
    const QJsonValue orig = o.value(QStringLiteral("orig"));
    if (orig.isString())
        r.preEditText = orig.toString();
    return r;
}
