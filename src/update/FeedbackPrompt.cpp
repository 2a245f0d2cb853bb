/*
 * Decides when to raise the feedback prompt and the release notes, and builds the texts of both
 * alerts. Each show function reads its conditions from the settings, records the showing there and
 * then hands the alert to the presenter, so the stored values alone carry the state from one
 * launch to the next.
 */
#include "update/FeedbackPrompt.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

UpdateAlert FeedbackPrompt::promptAlert()
{
    UpdateAlert alert;
    alert.title = translate(
        QStringLiteral("Come ti trovi con Quenvale?"), QStringLiteral("How are you getting on with Quenvale?"));
    alert.text = translate(QStringLiteral("La tua opinione guida le prossime versioni. Due righe su cosa va e cosa "
                                          "miglioreresti valgono oro."),
        QStringLiteral("Your opinion shapes the next versions. Two lines on what works and what you'd improve are "
                       "worth gold."));
    // The order matters: showFeedbackPromptIfDue takes answer 0 as agreement, so the agreeing
    // button must stay first.
    alert.buttons = { translate(QStringLiteral("Dì la tua"), QStringLiteral("Have your say")),
        translate(QStringLiteral("Non ora"), QStringLiteral("Not now")) };
    alert.symbol = QStringLiteral("star.fill");
    return alert;
}

UpdateAlert FeedbackPrompt::whatsNewAlert(const QString& version, const QString& notes)
{
    UpdateAlert alert;
    alert.title = translate(QStringLiteral("Quenvale ") + version + QStringLiteral(" — Cosa c'è di nuovo"),
        QStringLiteral("Quenvale ") + version + QStringLiteral(" — What's new"));
    alert.text = notes;
    alert.buttons = { translate(QStringLiteral("Ottimo"), QStringLiteral("Great")) };
    alert.symbol = QStringLiteral("sparkles");
    return alert;
}

void FeedbackPrompt::showFeedbackPromptIfDue(
    AlertPresenter& ask, UserDefaults& defaults, const QDateTime& now, std::function<void()> openFeedback)
{
    if (readSetting(defaults, SettingsKeys::feedbackGiven))
        return;
    // At 19 dictations the prompt stays away; at 20 it may show.
    if (readSetting(defaults, SettingsKeys::dictationCount) < dictationsBeforePrompt)
        return;
    // With no stored date the prompt may show. A showing 29 days ago is 2505600 seconds old, under
    // the limit of 2592000, and blocks it; exactly 30 days lets it through. A stored date later
    // than now gives a negative difference and blocks as well.
    if (const auto last = readSetting(defaults, SettingsKeys::feedbackPromptLastShown);
        last && last->secsTo(now) < promptIntervalSeconds)
        return;
    // Stored before the alert shows, so the 30 days count from the showing.
    writeSetting(defaults, SettingsKeys::feedbackPromptLastShown, now);
    ask.present(promptAlert(), false, [openFeedback = std::move(openFeedback)](int answer) {
        if (answer == 0 && openFeedback)
            openFeedback();
    });
}

void FeedbackPrompt::showWhatsNew(AlertPresenter& ask, UserDefaults& defaults, const QString& currentVersion)
{
    const bool hasNotes = storedValue(defaults, SettingsKeys::pendingChangelog).has_value();
    const QString notes = readSetting(defaults, SettingsKeys::pendingChangelog);
    // Must be read before the write below replaces it, or the two versions would compare equal at
    // every launch.
    const QString lastSeen = readSetting(defaults, SettingsKeys::lastSeenVersion);
    // Recorded before the note shows: once it is on screen the version counts as seen.
    writeSetting(defaults, SettingsKeys::lastSeenVersion, currentVersion);
    // Going from 1.2 to 1.3 with notes stored shows them. A first run has no last seen version, so
    // it shows nothing and leaves the notes where they are.
    if (hasNotes && !lastSeen.isEmpty() && lastSeen != currentVersion) {
        removeSetting(defaults, SettingsKeys::pendingChangelog);
        ask.present(whatsNewAlert(currentVersion, notes), false, [](int) {});
    }
}
