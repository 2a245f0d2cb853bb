#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Version texts as the update feed writes them: dotted numbers, an optional pre-release after the first
// "-", build metadata after "+" ignored. Never fails: an unreadable component counts as 0.
struct ParsedVersion {
    QList<qint64> numbers;
    QStringList preRelease;
};

enum class VersionOrder { ascending, same, descending };

[[nodiscard]] ParsedVersion parseVersion(const QString& text);
// ascending: a is older than b; descending: a is newer.
[[nodiscard]] VersionOrder compareVersions(const QString& a, const QString& b);
