#pragma once

#include "update/UpdateAlert.h"

#include <QDateTime>

#include <functional>

class UserDefaults;

// The two alerts the program raises on its own: the feedback prompt for regular users (at most every
// 30 days, never after feedback was sent) and, once after an update, the release notes of the version
// just installed.
namespace FeedbackPrompt {

inline constexpr qint64 dictationsBeforePrompt = 20;
inline constexpr qint64 promptIntervalSeconds = 2592000;

[[nodiscard]] UpdateAlert promptAlert();
[[nodiscard]] UpdateAlert whatsNewAlert(const QString& version, const QString& notes);

// After each delivered dictation (its count already added in defaults, where the prompt keeps its dates too).
// openFeedback runs when the user agrees.
void showFeedbackPromptIfDue(
    AlertPresenter& ask, UserDefaults& defaults, const QDateTime& now, std::function<void()> openFeedback);
// Once per launch, after the updater has started: the notes and the version last seen are kept in defaults.
void showWhatsNew(AlertPresenter& ask, UserDefaults& defaults, const QString& currentVersion);

} // namespace FeedbackPrompt
