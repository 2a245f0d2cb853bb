#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class UserDefaults;

// The onboarding's steps, their phases and what each step writes when the user confirms it. Pure or
// defaults-only: no view, no event loop.
namespace OnboardingFlow {

enum class Step { signUp = 0, chooseHome, nameSurvey, controlData, trustPrivacy, shortcutPick, testMic, done };
enum class Phase { signUp = 0, permissions, personalize };

[[nodiscard]] const QList<Step>& allSteps();
[[nodiscard]] std::optional<Step> stepFromRaw(int raw);
[[nodiscard]] Phase phaseOf(Step step);
// The steps of each phase, in order.
[[nodiscard]] const QList<Step>& phaseSteps(Phase phase);
// ((i + 1) / n + p) / 3: the stepper's progress on the step.
[[nodiscard]] double stepperFraction(Step step);
// The background's scene for the step: its raw value modulo 5.
[[nodiscard]] int backgroundScene(Step step);
// The step after (none after done) and before (signUp before signUp).
[[nodiscard]] std::optional<Step> nextStep(Step step);
[[nodiscard]] Step previousStep(Step step);
// The stepper's three titles in the UI language.
[[nodiscard]] QStringList stepperTitles();
// Single-column pages carry the back link.
[[nodiscard]] bool hasBackLink(Step step);
// Where a later start picks the onboarding up again (it is shown while no speech model is usable): the done
// step once it was finished, else the step the user had reached when the program ended; nothing when the
// user never got past the sign-up.
[[nodiscard]] std::optional<Step> resumeStep(const UserDefaults& defaults);
// Remembers the step the full onboarding shows, for resumeStep.
void rememberStep(UserDefaults& defaults, Step step);

// What the delegate's home shows when the step becomes current.
enum class HomeCall { none, languageTitle, reset, resetForMicTest, doneTitle };
[[nodiscard]] HomeCall homeCallFor(Step step);

// The spoken languages the language step starts from.
[[nodiscard]] QStringList initialSpokenLanguages(const UserDefaults& defaults);

struct LanguageRow {
    QString code;
    QString name;
    QString native;
    QString flag;
};
// Twelve rows, names in the UI language of the first call (kept for the run).
[[nodiscard]] const QList<LanguageRow>& languageRows();
// The rows of the UI language first, then the others in table order.
[[nodiscard]] QList<LanguageRow> languageRowsInDisplayOrder(const QString& uiLanguage);
[[nodiscard]] std::optional<LanguageRow> languageRow(const QString& code);
// Applies a picked code to the spoken, dictation and interface languages; false when nothing was
// written (no pick, unsupported code, both languages already the code).
bool commitPickedLanguage(UserDefaults& defaults, const std::optional<QString>& picked);
// The list overflows its box by more than a point.
[[nodiscard]] bool languageListOverflows(double contentHeight, double boxHeight);

// The data-sharing choice, written only when the step is confirmed.
void applyDataSharingChoice(bool improveConsent, UserDefaults& defaults, const QDateTime& now);

// The five discovery sources (label in the UI language, symbol name).
[[nodiscard]] QList<std::pair<QString, QString>> discoverySources();
[[nodiscard]] QString toggledDiscovery(const QString& current, const QString& clicked);
// Blanks and tabs around a survey answer removed.
[[nodiscard]] QString trimmedAnswer(const QString& text);
// The survey's continue: the discovery answer (when given) is stored.
void storeDiscovery(const QString& discovery, UserDefaults& defaults);

// The dictation key as the steps name it: "Alt" for the bare Alt key, else the hot key's label.
[[nodiscard]] QString dictationKeyLabel(const UserDefaults& defaults);

// Chips laid out two to a row.
[[nodiscard]] QList<QList<std::pair<QString, QString>>> chipRows(const QList<std::pair<QString, QString>>& items);

} // namespace OnboardingFlow
