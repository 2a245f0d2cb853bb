#pragma once

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <algorithm>

// The recordings a program under test writes into its TMPDIR while it records: how far a dictation got.

// A second of 16-bit mono at 16 kHz, past the WAV header.
inline constexpr qint64 kOneSecond = 44 + 16000 * 2;

// The 16 kHz WAVs the program writes while it records (renamed when the recording ends), by path, with their sizes.
inline QMap<QString, qint64> recordings(const QString& tmp)
{
    QMap<QString, qint64> found;
    QDirIterator it(tmp, { QStringLiteral("*.wav.part") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        found.insert(file.filePath(), file.size());
    }
    return found;
}

// The size of the largest recording that was not among the earlier ones.
inline qint64 newlyRecorded(const QString& tmp, const QMap<QString, qint64>& earlier)
{
    qint64 largest = 0;
    const auto now = recordings(tmp);
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!earlier.contains(it.key()))
            largest = std::max(largest, it.value());
    return largest;
}
