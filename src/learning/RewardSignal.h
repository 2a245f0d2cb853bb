#pragma once

#include "learning/EditActivity.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class Accessibility;
class Scheduler;

// How much of a typed dictation survived in its field: the kind ("kept", "minor", "major", "unknown",
// or from a key verdict "trimmed", "kept", "discarded") and the share of characters changed.
struct RewardSignal {
    QString inserted;
    std::optional<QString> kept;
    std::optional<double> editRatio;
    QString kind;
    bool operator==(const RewardSignal&) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<RewardSignal> fromJson(const QJsonObject& object);

    // The kept text, or the reason it could not be found: "no-ax", "not-in-baseline", "no-anchor",
    // "churn", "empty-mismatch".
    struct Kept {
        std::optional<QString> text;
        QString reason; // set when text is none
    };
    [[nodiscard]] static Kept keptText(
        const QString& inserted, const std::optional<QString>& baseline, const std::optional<QString>& reread);
    [[nodiscard]] static RewardSignal make(const QString& inserted, const std::optional<QString>& kept);
    [[nodiscard]] static std::optional<RewardSignal> fromVerdict(
        const EditActivity::Verdict& verdict, const QString& inserted);

    using FieldReader = std::function<std::optional<QString>()>;
    using Completion = std::function<void(const RewardSignal&, const std::optional<QString>& reason)>;
    // Reads the field now, once more 0.6 s later when the text is not there yet, and again after the delay;
    // the completion runs on the scheduler's thread. Cannot be cancelled.
    static void observe(const QString& inserted, std::chrono::milliseconds delay, Completion completion,
        Scheduler& scheduler, FieldReader readField);
};

// The focused field's text through the accessibility layer; none when unknown, empty or a password field.
[[nodiscard]] std::optional<QString> readFocusedFieldText(Accessibility& fields);
[[nodiscard]] bool containsWholeWord(const QString& text, const QString& word);
// Levenshtein distance over user-perceived characters.
[[nodiscard]] qsizetype characterEditDistance(const QString& a, const QString& b);
