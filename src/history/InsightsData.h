/*
 * Holds the result that computeInsights fills in and the loaders pass on by value. Numbers start
 * at zero and containers empty, so a default object reads as no dictations at all.
 */
#pragma once

#include "history/DayComponents.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <set>

// The statistics of the insights screen, computed from the history and the lifetime counters.
struct InsightsData {
    enum class AppCategory { messages, ai, documents, email, work, other };
    static const QList<AppCategory>& allCases();
    static QString rawValue(AppCategory category);

    struct AppUsageStat {
        QString bundleID;
        qint64 dictations = 0;
        // From 0 to 1, not a percentage.
        double share = 0;
    };
    struct AppCategoryStat {
        // Generated anew at each computation, so it cannot match a category between two results.
        QUuid id;
        AppCategory category = AppCategory::other;
        qint64 dictations = 0;
        double share = 0;
    };
    struct PaceBands {
        qint64 slow = 0;
        qint64 medium = 0;
        qint64 fast = 0;
        bool operator==(const PaceBands&) const = default;
    };

    qint64 wpm = 0;
    // Number of dictations behind wpm and avgDurationSeconds.
    qint64 wpmSamples = 0;
    qint64 totalWords = 0;
    qint64 totalDictations = 0;
    qint64 wordsCorrected = 0;
    qint64 dictionaryFixes = 0;
    QList<AppCategoryStat> appBreakdown;
    QList<AppUsageStat> appUsage;
    qint64 distinctApps = 0;
    // Run of days ending today, or yesterday while today has no dictation.
    qint64 currentStreak = 0;
    qint64 longestStreak = 0;
    std::set<DayComponents> activeDays;
    double avgDurationSeconds = 0;
    qint64 avgWordsPerDictation = 0;
    qint64 longestDictationWords = 0;
    qint64 fillersRemoved = 0;
    qint64 backtracks = 0;
    PaceBands paceBands;
};
