/*
 * Turns the bytes of an update feed into an entry and decides whether that entry is newer than the
 * running program. Decoding insists on the version and the url and is lenient about the other
 * fields, which keep an empty default when their type is wrong. The comparison looks at versions
 * first and at builds only on a tie.
 */
#include "update/FeedEntry.h"

#include "update/Versions.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Empty text counts as blank too, because the loop finds nothing to reject.
bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

QString stringOr(const QJsonObject& object, const char* key, const QString& fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}
} // namespace

std::optional<UpdateFeedEntry> UpdateFeedEntry::decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    if (!version.isString() || !url.isString() || isBlank(version.toString()))
        return std::nullopt;
    UpdateFeedEntry entry;
    entry.version = version.toString();
    entry.url = url.toString();
    entry.changelog = stringOr(object, "changelog", QString());
    entry.date = stringOr(object, "date", QString());
    // JSON numbers may carry a fraction: 1024.0 equals its integer form and is kept, while 10.5
    // turns into 0, differs from it and leaves size at 0.
    const QJsonValue size = object.value(QStringLiteral("size"));
    // A size that is not a whole number is not a size.
    if (size.isDouble() && size.toDouble() == double(size.toInteger()))
        entry.size = size.toInteger();
    const QJsonValue sha = object.value(QStringLiteral("sha256"));
    if (sha.isString())
        entry.sha256 = sha.toString();
    // The build may arrive as text or as a whole number; both "42" and 42 end as the text 42,
    // which isNewer can compare.
    const QJsonValue build = object.value(QStringLiteral("build"));
    if (build.isString())
        entry.build = build.toString();
    else if (build.isDouble() && build.toDouble() == double(build.toInteger()))
        entry.build = QString::number(build.toInteger());
    return entry;
}

bool UpdateFeedEntry::isNewer(
    const UpdateFeedEntry& entry, const QString& currentVersion, const std::optional<QString>& currentBuild)
{
    switch (compareVersions(entry.version, currentVersion)) {
    case VersionOrder::descending:
        return true;
    case VersionOrder::ascending:
        return false;
    case VersionOrder::same:
        break;
    }
    // A missing or empty build on either side means not newer.
    return present(entry.build) && present(currentBuild)
        && compareVersions(*entry.build, *currentBuild) == VersionOrder::descending;
}
