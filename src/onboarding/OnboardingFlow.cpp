/*
 * Decides which onboarding step comes next, what the stepper and the home show for it, and which
 * settings a confirmed answer writes, without touching a widget. A step travels as its raw
 * integer: stepFromRaw turns the number back into a Step through allSteps, and nextStep,
 * previousStep and resumeStep all rely on it. rememberStep saves the same number, so a later start
 * can pick up from there. The phase tables feed stepperFraction, and the answers are written to
 * the UserDefaults the caller hands in.
 */
#include "onboarding/OnboardingFlow.h"

#include "core/SettingsKeys.h"

#include "account/sync/SessionSyncConsent.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "dictation/HotKeyManager.h"
#include "platform/Log.h"
#include "platform/KeyNames.h"
#include "platform/UserDefaults.h"

#include <cmath>

namespace OnboardingFlow {

namespace {
QString tr2(const char* italian, const char* english)
{
    return translate(QString::fromUtf8(italian), QString::fromUtf8(english));
}

// A flag emoji from its two regional-indicator letters.
QString flagOf(const char (&country)[3])
{
    QString flag;
    for (int i = 0; i < 2; ++i) {
        const char32_t letter = char32_t(0x1F1E6 + (country[i] - 'A'));
        flag += QString::fromUcs4(&letter, 1);
    }
    return flag;
}
} // namespace

// A step's position here must equal its raw value, because stepFromRaw uses that value as an
// index. Adding or moving a step means changing the enum, this list, phaseOf and phaseSteps
// together.
const QList<Step>& allSteps()
{
    static const QList<Step> steps { Step::signUp, Step::chooseHome, Step::nameSurvey, Step::controlData,
        Step::trustPrivacy, Step::shortcutPick, Step::testMic, Step::done };
    return steps;
}

std::optional<Step> stepFromRaw(int raw)
{
    // This check also ends the flow: nextStep asks for 8 after done, the list holds eight entries,
    // and the caller gets nothing.
    if (raw < 0 || raw >= allSteps().size())
        return std::nullopt;
    return allSteps().at(raw);
}

std::optional<Step> resumeStep(const UserDefaults& defaults)
{
    // The finished flag is read first, so it outranks whatever step number is still stored.
    if (readSetting(defaults, SettingsKeys::onboardingDone))
        return Step::done;
    const std::optional<Step> reached = stepFromRaw(int(readSetting(defaults, SettingsKeys::onboardingStep)));
    // A stored number outside the list is treated like the sign-up: there is nothing to resume.
    if (!reached || *reached == Step::signUp)
        return std::nullopt;
    return reached;
}

void rememberStep(UserDefaults& defaults, Step step)
{
    // The raw number outlives the run, so renumbering Step would change what an already saved
    // value means.
    writeSetting(defaults, SettingsKeys::onboardingStep, int(step));
}

Phase phaseOf(Step step)
{
    switch (step) {
    case Step::signUp:
    case Step::chooseHome:
    case Step::nameSurvey:
        return Phase::signUp;
    case Step::controlData:
    case Step::trustPrivacy:
    case Step::shortcutPick:
    case Step::testMic:
        return Phase::permissions;
    case Step::done:
        return Phase::personalize;
    }
    return Phase::signUp;
}

// These lists must agree with phaseOf. If a step were missing from its phase's list, indexOf in
// stepperFraction would give -1 and the bar would fall back to the phase's start.
const QList<Step>& phaseSteps(Phase phase)
{
    static const QList<Step> signUp { Step::signUp, Step::chooseHome, Step::nameSurvey };
    static const QList<Step> permissions { Step::controlData, Step::trustPrivacy, Step::shortcutPick, Step::testMic };
    static const QList<Step> personalize { Step::done };
    switch (phase) {
    case Phase::signUp:
        return signUp;
    case Phase::permissions:
        return permissions;
    case Phase::personalize:
        return personalize;
    }
    return signUp;
}

double stepperFraction(Step step)
{
    const Phase phase = phaseOf(step);
    const QList<Step>& steps = phaseSteps(phase);
    const double n = double(steps.size());
    const double i = double(steps.indexOf(step));
    // Each phase fills a third of the bar, split evenly among its steps. controlData is the first
    // of four in phase 1: (1/4 + 1) / 3 is about 0.417, while done gives (1/1 + 2) / 3 = 1.
    return ((i + 1) / n + double(int(phase))) / 3.0;
}

int backgroundScene(Step step)
{
    // The scenes repeat after testMic's predecessor: shortcutPick has raw value 5 and returns to
    // scene 0, and done, 7, gets scene 2.
    return int(step) % 5;
}

std::optional<Step> nextStep(Step step)
{
    return stepFromRaw(int(step) + 1);
}

Step previousStep(Step step)
{
    // From signUp the raw value is -1, which stepFromRaw rejects, so the fallback keeps the flow
    // on its first step.
    return stepFromRaw(int(step) - 1).value_or(Step::signUp);
}

QStringList stepperTitles()
{
    // The titles stand in the order of the Phase values, so a phase's number is also the index of
    // its title.
    return { tr2("ACCOUNT", "SIGN UP"), tr2("PERMESSI", "PERMISSIONS"), tr2("PERSONALIZZA", "PERSONALIZE") };
}

bool hasBackLink(Step step)
{
    return step == Step::controlData || step == Step::trustPrivacy || step == Step::shortcutPick
        || step == Step::testMic;
}

HomeCall homeCallFor(Step step)
{
    switch (step) {
    case Step::nameSurvey:
        return HomeCall::languageTitle;
    case Step::controlData:
    case Step::trustPrivacy:
    case Step::shortcutPick:
        return HomeCall::reset;
    case Step::testMic:
        return HomeCall::resetForMicTest;
    case Step::done:
        return HomeCall::doneTitle;
    case Step::signUp:
    case Step::chooseHome:
        return HomeCall::none;
    }
    return HomeCall::none;
}

// Falls back in order: the saved list, then the dictation language if it is a supported code, then
// the interface language, which is taken unchecked. The result therefore has at least one entry.
QStringList initialSpokenLanguages(const UserDefaults& defaults)
{
    const QStringList spoken = spokenLanguages(defaults);
    if (!spoken.isEmpty())
        return spoken;
    const QString dictation = dictationLanguage(defaults);
    if (supportedLanguageCodes().contains(dictation))
        return { dictation };
    return { appLanguage(defaults) };
}

const QList<LanguageRow>& languageRows()
{
    static const QList<LanguageRow> rows {
        { QStringLiteral("en"), tr2("Inglese", "English"), QStringLiteral("English"), flagOf("GB") },
        { QStringLiteral("zh"), tr2("Cinese mandarino", "Mandarin Chinese"), QStringLiteral("中文"), flagOf("CN") },
        { QStringLiteral("hi"), tr2("Hindi", "Hindi"), QStringLiteral("हिन्दी"), flagOf("IN") },
        { QStringLiteral("es"), tr2("Spagnolo", "Spanish"), QStringLiteral("Español"), flagOf("ES") },
        { QStringLiteral("fr"), tr2("Francese", "French"), QStringLiteral("Français"), flagOf("FR") },
        { QStringLiteral("ar"), tr2("Arabo", "Arabic"), QStringLiteral("العربية"), flagOf("SA") },
        { QStringLiteral("bn"), tr2("Bengalese", "Bengali"), QStringLiteral("বাংলা"), flagOf("BD") },
        { QStringLiteral("pt"), tr2("Portoghese", "Portuguese"), QStringLiteral("Português"), flagOf("PT") },
        { QStringLiteral("ru"), tr2("Russo", "Russian"), QStringLiteral("Русский"), flagOf("RU") },
        { QStringLiteral("ur"), tr2("Urdu", "Urdu"), QStringLiteral("اردو"), flagOf("PK") },
        { QStringLiteral("it"), tr2("Italiano", "Italian"), QStringLiteral("Italiano"), flagOf("IT") },
        { QStringLiteral("de"), tr2("Tedesco", "German"), QStringLiteral("Deutsch"), flagOf("DE") },
    };
    return rows;
}

// Splits the table in two while keeping its order. With "it" the Italian row comes first, then
// English, Chinese and so on; a code without a row leaves the table order unchanged.
QList<LanguageRow> languageRowsInDisplayOrder(const QString& uiLanguage)
{
    QList<LanguageRow> first;
    QList<LanguageRow> rest;
    for (const LanguageRow& row : languageRows())
        (row.code == uiLanguage ? first : rest).append(row);
    return first + rest;
}

std::optional<LanguageRow> languageRow(const QString& code)
{
    for (const LanguageRow& row : languageRows())
        if (row.code == code)
            return row;
    return std::nullopt;
}

bool commitPickedLanguage(UserDefaults& defaults, const std::optional<QString>& picked)
{
    if (!picked || !supportedLanguageCodes().contains(*picked))
        return false;
    const QString& code = *picked;
    // Only the interface and dictation languages are compared. When both match, the spoken list
    // and the chosen-by-user mark stay as they are too.
    if (appLanguage(defaults) == code && dictationLanguage(defaults) == code)
        return false;
    setSpokenLanguages(defaults, { code });
    writeSetting(defaults, SettingsKeys::language, code);
    setAppLanguage(code);
    writeSetting(defaults, SettingsKeys::languageChosenByUser, true);
    qv::log(QStringLiteral("onboarding: lingua scelta ") + code + QStringLiteral(" → interfaccia e dettatura"));
    return true;
}

bool languageListOverflows(double contentHeight, double boxHeight)
{
    // The extra point absorbs rounding in the layout: 301 in a box of 300 still fits, 301.5
    // overflows.
    return contentHeight > boxHeight + 1.0;
}

void applyDataSharingChoice(bool improveConsent, UserDefaults& defaults, const QDateTime& now)
{
    // The time is used only when consent is given, where it accompanies the grant; a refusal just
    // switches the sync off.
    if (improveConsent) {
        setSessionSyncEnabled(true, defaults);
        grantSyncConsent(now, defaults);
        qv::log(QStringLiteral("onboarding: consenso raccolta dettature DATO"));
    } else {
        setSessionSyncEnabled(false, defaults);
        qv::log(QStringLiteral("onboarding: raccolta dettature RIFIUTATA (Privacy Mode)"));
    }
}

// Built anew on each call, so the labels follow the current UI language, unlike the rows
// languageRows keeps.
QList<std::pair<QString, QString>> discoverySources()
{
    return {
        { tr2("Un amico o collega", "A friend or colleague"), QStringLiteral("person.2") },
        { tr2("X / Twitter", "X / Twitter"), QStringLiteral("bird") },
        { tr2("ChatGPT", "ChatGPT"), QStringLiteral("sparkles") },
        { tr2("YouTube", "YouTube"), QStringLiteral("play.rectangle") },
        { tr2("Altro", "Somewhere else"), QStringLiteral("ellipsis") },
    };
}

QString toggledDiscovery(const QString& current, const QString& clicked)
{
    // A second click on the chosen source clears it; a click on another one replaces it, so at
    // most one is chosen.
    return current == clicked ? QString() : clicked;
}

QString trimmedAnswer(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Text made only of blanks moves start up to end, the second loop then stops at once and the
    // result is empty. Line breaks are not trimmed.
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

void storeDiscovery(const QString& discovery, UserDefaults& defaults)
{
    // An empty answer writes nothing, so a previously stored one stays.
    if (!discovery.isEmpty())
        writeSetting(defaults, SettingsKeys::onboardingDiscovery, discovery);
}

QString dictationKeyLabel(const UserDefaults& defaults)
{
    if (readSetting(defaults, SettingsKeys::holdOptionToDictate))
        return KeyNames::alt();
    return HotKeyManager::currentHotKey().label;
}

QList<QList<std::pair<QString, QString>>> chipRows(const QList<std::pair<QString, QString>>& items)
{
    QList<QList<std::pair<QString, QString>>> rows;
    // mid stops at the end of the list, so an odd count leaves a single chip in the last row: five
    // items give rows of 2, 2 and 1.
    for (qsizetype i = 0; i < items.size(); i += 2)
        rows.append(items.mid(i, 2));
    return rows;
}

} // namespace OnboardingFlow
