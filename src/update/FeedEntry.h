#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One entry of the update feed: the latest release. Two entries are equal when every field is.
struct UpdateFeedEntry {
    QString version;
    QString url;
    QString changelog;
    qint64 size = 0;
    std::optional<QString> sha256;
    QString date;
    std::optional<QString> build;

    bool operator==(const UpdateFeedEntry&) const = default;

    // The entry of a feed document (one JSON object with "version" and "url" strings), or nothing when
    // the bytes are not a feed or the version is blank.
    [[nodiscard]] static std::optional<UpdateFeedEntry> decode(const QByteArray& bytes);
    // Whether the entry is a newer release than the running version and build.
    [[nodiscard]] static bool isNewer(
        const UpdateFeedEntry& entry, const QString& currentVersion, const std::optional<QString>& currentBuild);
};
