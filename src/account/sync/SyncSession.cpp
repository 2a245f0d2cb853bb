/*
 * Converts a session between its struct, a JSON object and one line of text. Both directions of
 * the line go through the object form, so the stored line and the uploaded object share their
 * keys. Reading is all or nothing: a known key that does not fit makes the whole record none,
 * while unknown keys are passed over.
 */
#include "account/sync/SyncSession.h"

#include "platform/JsonWriter.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

std::optional<QString> requiredString(const QJsonObject& object, const char* key)
{
    // A missing key reads as undefined and a null as null; neither is a string, so both give none.
    // An empty string is accepted.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Absent is fine; present with another type makes the record undecodable.
bool optionalString(const QJsonObject& object, const char* key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only a missing key is undefined; an explicit null goes on to the type check and fails it.
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

QString SyncSession::formatTimestamp(const QDateTime& date)
{
    // The Z in the format is literal text, so the conversion to UTC must come first: 10:15 at
    // +01:00 is written as 09:15Z. Fractions of a second are dropped here, so a session with
    // milliseconds does not compare equal after a round trip.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> SyncSession::parseTimestamp(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    // The pattern settles only the shape; this drops dates that do not exist, such as 2025-02-30.
    if (!date.isValid())
        return std::nullopt;
    // The quoted Z only matches a character, so the parsed value is in local time. Setting the
    // zone keeps the clock reading, 09:15 stays 09:15, where toUTC would shift it by the local
    // offset.
    date.setTimeZone(QTimeZone::utc());
    return date;
}

QJsonObject SyncSession::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("ts"), formatTimestamp(timestamp));
    o.insert(QStringLiteral("raw"), rawWhisper);
    o.insert(QStringLiteral("final"), finalText);
    if (appBundleID)
        o.insert(QStringLiteral("bundle"), *appBundleID);
    if (appName)
        o.insert(QStringLiteral("app"), *appName);
    o.insert(QStringLiteral("locale"), locale);
    o.insert(QStringLiteral("appVersion"), appVersion);
    if (corrected)
        o.insert(QStringLiteral("corrected"), *corrected);
    if (editRatio)
        o.insert(QStringLiteral("edit_ratio"), *editRatio);
    return o;
}

std::optional<SyncSession> SyncSession::fromJson(const QJsonObject& object)
{
    SyncSession s;
    const auto id = requiredString(object, "id");
    const auto ts = requiredString(object, "ts");
    const auto raw = requiredString(object, "raw");
    const auto finalText = requiredString(object, "final");
    const auto locale = requiredString(object, "locale");
    const auto version = requiredString(object, "appVersion");
    if (!id || !ts || !raw || !finalText || !locale || !version)
        return std::nullopt;
    const auto date = parseTimestamp(*ts);
    if (!date)
        return std::nullopt;
    s.id = *id;
    s.timestamp = *date;
    s.rawWhisper = *raw;
    s.finalText = *finalText;
    s.locale = *locale;
    s.appVersion = *version;
    if (!optionalString(object, "bundle", s.appBundleID) || !optionalString(object, "app", s.appName)
        || !optionalString(object, "corrected", s.corrected))
        return std::nullopt;
    const QJsonValue ratio = object.value(QStringLiteral("edit_ratio"));
    if (!ratio.isUndefined()) {
        if (!ratio.isDouble())
            return std::nullopt;
        s.editRatio = ratio.toDouble();
    }
    return s;
}

QByteArray SyncSession::toLine() const
{
    return writeJsonLine(toJson(), false, false);
}

std::optional<SyncSession> SyncSession::fromLine(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}
