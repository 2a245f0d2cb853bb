#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The salient words of the last few dictations, kept in memory only, so the next recognition can be
// biased towards them; also the identity of the application the current dictation targets.
namespace RecentContext {

struct Entry {
    QStringList terms;
    QDateTime at;
    std::optional<QString> app;
};

constexpr int maxEntries = 10;
constexpr qint64 maxAgeSeconds = 600;
constexpr int maxRecentTerms = 8;

// The pieces between spaces and newlines; tabs are not separators.
QStringList splitOnBlanks(const QString& text);
// Names, technical terms and words with digits or symbols, in text order, each once. Pure.
QStringList salientTerms(const QString& text);

void record(const QString& text, const std::optional<QString>& app, const QDateTime& at);
// Up to 8 terms: those of the application (the current one when none is given) first, then any.
QStringList recentTerms(const std::optional<QString>& app, const QDateTime& now);
QStringList recentTerms(const QDateTime& now);

std::optional<QString> currentApp();
void setCurrentApp(const std::optional<QString>& app);

// Tests start from an empty memory.
void reset();
QList<Entry> entries();

} // namespace RecentContext
