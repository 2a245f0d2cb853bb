/*
 * Parses the assertions JSON and answers true when an entry of its data array holds a non-empty
 * storeAssertionRecords array.
 */
#include "agent/hud/FocusProbe.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool focusModeActive(const QString& homeFolder)
{
    const std::unique_ptr<QFile> file
        = openFileForReading(QDir(homeFolder).filePath(QStringLiteral("Library/DoNotDisturb/DB/Assertions.json")));
    if (!file)
        return false;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file->readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isArray())
        return false;
    const QJsonArray entries = data.toArray();
    // The whole array is checked first: one entry that is not an object makes the answer false,
    // even beside an entry with records.
    for (const auto& entry : entries) {
        if (!entry.isObject())
            return false;
    }
    for (const auto& entry : entries) {
        const QJsonValue records = entry.toObject().value(QStringLiteral("storeAssertionRecords"));
        // An empty or missing record list does not count as active.
        if (records.isArray() && !records.toArray().isEmpty())
            return true;
    }
    return false;
}
