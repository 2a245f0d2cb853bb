#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// The profile export: the user's writing setup as one JSON file, written and never read back (the settings
// window's privacy page proposes the file name and writes it).
struct VoiceImprint {
    int version = 1;
    QDateTime exportedAt;
    std::optional<QString> account;
    QString language;
    QString cleanupLevel;
    QMap<QString, QString> styleRules; // category raw value to its rules
    QStringList dictionary;
    QStringList autoDictionary;
    QMap<QString, QString> snippets;

    // The current account's setup in defaults at the given moment; never fails (missing settings give their
    // defaults).
    [[nodiscard]] static VoiceImprint current(const UserDefaults& defaults, const QDateTime& now);
    // Pretty printed, keys sorted, the date in UTC.
    [[nodiscard]] QByteArray jsonData() const;
};
