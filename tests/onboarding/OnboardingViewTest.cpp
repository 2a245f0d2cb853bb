#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "dictation/DictationKeyClaims.h"
#include "onboarding/MockupSelfCheck.h"
#include "onboarding/ModelDownloadNotice.h"
#include "onboarding/MockupViews.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingKit.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingWindowController.h"
#include "onboarding/PanelsGallery.h"
#include "onboarding/TestMicrophone.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "uikit/KitPaint.h"
#include "support/Contrast.h"
#include "support/DesktopTestHelpers.h"
#include "support/FakeAudio.h"
#include "support/LogLines.h"
#include "support/TextFit.h"
#include "support/PlantedDefaults.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <QLabel>

#include <QScreen>
#include <QScrollArea>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using Step = OnboardingFlow::Step;

namespace {
// The program as the onboarding sees it, recording every call on the home.
class RecordingHost final : public OnboardingHost {
public:
    explicit RecordingHost(UserDefaults& defaults = UserDefaults::standard())
        : OnboardingHost(defaults, Scheduler::main())
    {
    }
    bool signedInNow = false;
    bool delegate = true;
    bool activated = false;
    QStringList calls;
    std::optional<QString> flag;

    bool signedIn() const override { return signedInNow; }
    std::optional<QString> problem;
    std::optional<QString> signInProblem() const override { return problem; }
    std::optional<QString> keyring;
    std::optional<QString> keyringNotice() const override { return keyring; }
    void openSignIn() override { calls.append(QStringLiteral("openSignIn")); }
    void saveSurveyProfile(const QString& name, const QString& profession) override
    {
        calls.append(QStringLiteral("save ") + name + QLatin1Char('/') + profession);
    }
    bool hasDelegate() const override { return delegate; }
    void showGreeting(const QString& name) override { calls.append(QStringLiteral("greet ") + name); }
    void showHomeText(const QString& text, bool done) override
    {
        calls.append(QStringLiteral("text ") + text + (done ? QStringLiteral(" (done)") : QString()));
    }
    void resetHome() override { calls.append(QStringLiteral("reset")); }
    void resetHomeForMicTest() override { calls.append(QStringLiteral("reset mic")); }
    void showKeyUpdated() override { calls.append(QStringLiteral("key updated")); }
    void setHomeListening(bool listening, bool, std::function<float()>) override
    {
        calls.append(listening ? QStringLiteral("listening") : QStringLiteral("not listening"));
    }
    void setOnboardingFlag(const std::optional<QString>& f) override { flag = f; }
    bool homeActivated() const override { return activated; }
    void activateHome(const QString& choice) override
    {
        activated = true;
        calls.append(QStringLiteral("home ") + choice);
    }
    bool notched = false;
    bool hasNotchedScreen() const override { return notched; }
    QString accessibilityReason = QStringLiteral("no bus");
    Permission accessibility() override { return { false, accessibilityReason }; }
    Permission microphone() override { return { true, {} }; }
    void requestAccessibility() override { calls.append(QStringLiteral("ax")); }
    // What the microphone test records from (none: the platform's Null capture).
    std::shared_ptr<AudioCapture> capture;
    std::shared_ptr<AudioCapture> microphoneCapture() const override { return capture; }
    // Where the microphone test claims the dictation keys.
    std::shared_ptr<DictationKeyClaims> keyClaims = std::make_shared<DictationKeyClaims>();
    std::shared_ptr<DictationKeyClaims> dictationKeyClaims() const override { return keyClaims; }
    void openShortcutsEditor(QWidget*, std::function<void()> closed) override
    {
        writeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate, false);
        closed();
    }
    // The microphone list: one button per input, whose click makes it the default and tells its name.
    std::function<void(const QString& source)> makeDefault;
    QWidget* makeMicrophonePicker(std::function<void(const QString& name)> picked) override
    {
        if (!makeDefault)
            return nullptr;
        calls.append(QStringLiteral("microphones"));
        auto* list = new QWidget;
        auto* layout = new QVBoxLayout(list);
        auto* usb = new QPushButton(QStringLiteral("USB"));
        usb->setObjectName(QStringLiteral("usb"));
        QObject::connect(usb, &QPushButton::clicked, list, [this, picked] {
            makeDefault(QStringLiteral("usb-mic"));
            picked(QStringLiteral("USB"));
        });
        layout->addWidget(usb);
        return list;
    }
    void signIn()
    {
        signedInNow = true;
        Q_EMIT signedInChanged();
    }
    void failSignIn(const QString& why)
    {
        problem = why;
        Q_EMIT signedInChanged();
    }
};

void clearKeys()
{
    for (const char* key : { "uiHome", "holdOptionToDictate", "onboardingDone", "onboardingDiscovery", "authEmail",
             "languageChosenByUser", "spokenLanguages", "language", "onboardingStep" })
        removeStoredValue(UserDefaults::standard(), QString::fromLatin1(key));
    for (const QString& key : UserDefaults::standard().keys())
        if (key.startsWith(QLatin1String("userOnboarded.")))
            removeStoredValue(UserDefaults::standard(), key);
    setAppLanguage(QStringLiteral("it"));
}

QAbstractButton* button(QWidget* body, const char* name)
{
    return body->findChild<QAbstractButton*>(QString::fromLatin1(name));
}
} // namespace

TEST(OnboardingView, SignUpWaitsForTheBrowserAndMovesOnByItselfOnceSignedIn)
{
    clearKeys();
    auto host = std::make_shared<RecordingHost>();
    host->notched = true;
    int done = 0;
    OnboardingView view(
        host, [&] { ++done; }, Step::signUp, false);
    // The full onboarding always starts in English.
    EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("en"));
    EXPECT_FALSE(view.state().waitingForBrowser);
    view.startSignIn();
    view.startSignIn(); // pressed again: the page opens again, still waiting
    EXPECT_EQ(host->calls.count(QStringLiteral("openSignIn")), 2);
    EXPECT_TRUE(view.state().waitingForBrowser);
    EXPECT_EQ(view.step(), Step::signUp);
    host->signIn();
    EXPECT_EQ(view.step(), Step::chooseHome);
    EXPECT_FALSE(view.state().waitingForBrowser);
    EXPECT_EQ(done, 0);
    // Moving to the home choice leaves the home alone.
    EXPECT_TRUE(host->calls.filter(QStringLiteral("text")).isEmpty());
    clearKeys();
}

// The browser came back but the sign-in could not complete (the token could not be kept): the page stops
// waiting and says why, and a new attempt starts clean.
TEST(OnboardingView, AFailedBrowserSignInEndsTheWaitWithItsReason)
{
    clearKeys();
    auto host = std::make_shared<RecordingHost>();
    host->notched = true;
    OnboardingView view(
        host, [] {}, Step::signUp, false);
    view.startSignIn();
    host->failSignIn(QStringLiteral("The sign-in could not be saved."));
    EXPECT_FALSE(view.state().waitingForBrowser) << "the page waits for ever";
    EXPECT_EQ(view.state().signInProblem, QStringLiteral("The sign-in could not be saved."));
    auto* shown = view.findChild<QLabel*>(QStringLiteral("sign-in-problem"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), QStringLiteral("The sign-in could not be saved."));
    EXPECT_FALSE(shown->isHidden());
    view.startSignIn();
    EXPECT_TRUE(view.state().waitingForBrowser);
    EXPECT_TRUE(shown->isHidden());
    host->problem.reset();
    host->signIn();
    EXPECT_EQ(view.step(), Step::chooseHome);
    clearKeys();
}

// The keyring's unlock prompt opens in a window of its own during the sign-in: the page says why it waits,
// from the moment it is built or as soon as the prompt opens, and stops saying it once the prompt is gone.
TEST(OnboardingView, TheSignInPageSaysWhyItWaitsOnTheKeyring)
{
    const QString waiting = QStringLiteral("Your desktop's keyring is asking for its password.");
    const QString kept = QStringLiteral("The keyring stayed locked: kept in a file.");
    const struct {
        const char* name;
        bool atBuild; // the prompt was already open when the page was built (the launch's read)
    } rows[] = { { "prompt opens while the page waits", false }, { "prompt already open at the start", true } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        clearKeys();
        auto host = std::make_shared<RecordingHost>();
        if (row.atBuild)
            host->keyring = waiting;
        OnboardingView view(
            host, [] {}, Step::signUp, false);
        auto* shown = view.findChild<QLabel*>(QStringLiteral("sign-in-keyring"));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->isHidden(), !row.atBuild);
        view.startSignIn();
        host->keyring = waiting;
        Q_EMIT host->signedInChanged();
        EXPECT_EQ(shown->text(), waiting);
        EXPECT_FALSE(shown->isHidden());
        EXPECT_TRUE(view.state().waitingForBrowser) << "the prompt ended the wait for the browser";
        host->keyring = kept;
        Q_EMIT host->signedInChanged();
        EXPECT_EQ(shown->text(), kept);
        host->keyring.reset();
        Q_EMIT host->signedInChanged();
        EXPECT_TRUE(shown->isHidden());
    }
    clearKeys();
}

// A reason that takes more than one line, under the sign-in button or on a permission's row, shows whole: its
// text arrives after the page was built, with no text.
TEST(OnboardingView, AReasonLongerThanALineShowsWhole)
{
    const QString reason = QStringLiteral("The desktop's accessibility bus did not answer, so nothing can be typed "
                                          "for you yet: start it from your session's settings and try again.");
    const struct {
        const char* name;
        Step step;
        std::function<void(RecordingHost&, OnboardingView&)> give;
    } cases[] = {
        { "sign-in problem", Step::signUp,
            [&](RecordingHost& host, OnboardingView& view) {
                view.startSignIn();
                host.failSignIn(reason);
            } },
        { "permission reason", Step::trustPrivacy,
            [&](RecordingHost& host, OnboardingView& view) {
                host.accessibilityReason = reason;
                view.pollAccessibility();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearKeys();
        setAppLanguage(QStringLiteral("en"));
        auto host = std::make_shared<RecordingHost>();
        host->accessibilityReason.clear();
        OnboardingView view(host, {}, c.step, false);
        view.resize(1200, 786);
        view.show();
        c.give(*host, view);
        QCoreApplication::processEvents();
        const QList<TextFit::Fault> faults = TextFit::check(&view);
        EXPECT_TRUE(faults.isEmpty()) << TextFit::describe(faults).toStdString();
        bool shown = false;
        for (const TextFit::Shown& text : TextFit::texts(&view))
            shown = shown || (text.text.trimmed().size() > 20 && reason.contains(text.text.trimmed()));
        EXPECT_TRUE(shown) << "the reason is not on the page";
    }
    clearKeys();
}

TEST(OnboardingView, TheSignInOnlyVariantEndsAtOnceWhenSignedInAndKeepsTheLanguage)
{
    clearKeys();
    auto host = std::make_shared<RecordingHost>();
    host->signedInNow = true;
    int done = 0;
    OnboardingView view(
        host, [&] { ++done; }, Step::signUp, true);
    EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("it"));
    EXPECT_TRUE(waitFor([&] { return done == 1; }, 5000));
    pump(50);
    EXPECT_EQ(done, 1);
    clearKeys();
}

// Where no notch home exists the home choice, which would speak of a notch, is passed: signed in, the onboarding
// goes on to the language with the bar chosen as the home, whatever was stored; so does a walk picked up there.
TEST(OnboardingView, WithoutANotchedScreenTheHomeChoiceIsPassedAndTheBarIsTheHome)
{
    for (const Step start : { Step::signUp, Step::chooseHome }) {
        SCOPED_TRACE(int(start));
        clearKeys();
        writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
        auto host = std::make_shared<RecordingHost>();
        OnboardingView view(host, [] {}, start, false);
        if (start == Step::signUp) {
            view.startSignIn();
            host->signIn();
        }
        EXPECT_EQ(view.step(), Step::nameSurvey);
        EXPECT_EQ(view.state().homeChoice, QStringLiteral("bar"));
        EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::uiHome.name()), QStringLiteral("bar"));
        EXPECT_EQ(host->calls.count(QStringLiteral("home bar")), 1);
        EXPECT_FALSE(view.body()->findChild<QWidget*>(QStringLiteral("home-notch")));
    }
    clearKeys();
}

// The whole walk from the home choice to the end, with every call the steps make on the home.
TEST(OnboardingView, TheStepsWriteOnlyWhatIsConfirmedAndSpeakOnTheChosenHome)
{
    clearKeys();
    writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
    auto host = std::make_shared<RecordingHost>();
    host->notched = true;
    int done = 0;
    OnboardingView view(
        host, [&] { ++done; }, Step::chooseHome, false);
    EXPECT_EQ(view.state().homeChoice, QStringLiteral("notch"));
    view.pickHome(true, QStringLiteral("bar"));
    EXPECT_EQ(view.state().homeChoice, QStringLiteral("bar"));
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::uiHome.name()), QStringLiteral("notch"))
        << "nothing is written before the choice is confirmed";
    view.confirmHome();
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::uiHome.name()), QStringLiteral("bar"));
    EXPECT_TRUE(view.state().showCheck);
    view.confirmHome(); // during the burst: nothing
    EXPECT_EQ(host->calls.count(QStringLiteral("home bar")), 1);
    ASSERT_TRUE(waitFor([&] { return view.step() == Step::nameSurvey; }, 5000));
    EXPECT_FALSE(view.state().showCheck);
    EXPECT_EQ(host->calls.last(), QStringLiteral("text Choose your language 🌍"));

    // Survey and language: nothing is written while choosing.
    view.pickLanguage(QStringLiteral("de"));
    EXPECT_EQ(host->flag, QStringLiteral("🇩🇪"));
    EXPECT_EQ(host->calls.last(), QStringLiteral("text Choose your language 🌍"));
    view.pickLanguage(QStringLiteral("de"));
    EXPECT_FALSE(host->flag);
    view.pickLanguage(QStringLiteral("it"));
    view.toggleDiscovery(QStringLiteral("YouTube"));
    view.setUserName(QStringLiteral("   "));
    EXPECT_FALSE(button(view.body(), "survey-continue")->isEnabled());
    view.setUserName(QStringLiteral("  Ada\t"));
    view.setProfession(QStringLiteral(" chemist "));
    EXPECT_TRUE(button(view.body(), "survey-continue")->isEnabled());
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::languageChosenByUser.name()));
    button(view.body(), "survey-continue")->click();
    EXPECT_EQ(view.step(), Step::controlData);
    EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("it"));
    EXPECT_EQ(dictationLanguage(UserDefaults::standard()), QStringLiteral("it"));
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::onboardingDiscovery.name()), QStringLiteral("YouTube"));
    EXPECT_TRUE(host->calls.contains(QStringLiteral("save Ada/chemist")));
    EXPECT_TRUE(host->calls.contains(QStringLiteral("greet Ada")));
    EXPECT_EQ(host->calls.last(), QStringLiteral("reset"));

    // The back link leads to the survey; Continue on the data step applies the choice.
    view.goBack();
    EXPECT_EQ(view.step(), Step::nameSurvey);
    view.advance();
    {
        const LogMark mark;
        view.setImproveConsent(false);
        EXPECT_TRUE(mark.since().isEmpty());
        button(view.body(), "continue")->click();
        EXPECT_TRUE(mark.since().contains(QStringLiteral("onboarding: raccolta dettature RIFIUTATA (Privacy Mode)")));
    }
    EXPECT_EQ(view.step(), Step::trustPrivacy);
    EXPECT_FALSE(view.state().axGranted);
    EXPECT_TRUE(view.state().micGranted);

    // The key step: a changed key flashes on the home.
    view.advance();
    EXPECT_EQ(view.step(), Step::shortcutPick);
    view.beginShortcutEdit();
    EXPECT_EQ(host->calls.last(), QStringLiteral("key updated"));

    // The microphone test owns the dictation key until it is left.
    view.advance();
    EXPECT_EQ(view.step(), Step::testMic);
    EXPECT_TRUE(host->keyClaims->claimed());
    EXPECT_TRUE(host->calls.contains(QStringLiteral("reset mic")));
    button(view.body(), "mic-yes")->click();
    EXPECT_EQ(view.step(), Step::done);
    EXPECT_FALSE(host->keyClaims->claimed());
    EXPECT_EQ(host->calls.last(), QStringLiteral("text Fatto (done)"));
    EXPECT_DOUBLE_EQ(OnboardingFlow::stepperFraction(view.step()), 1.0);
    button(view.body(), "continue")->click();
    button(view.body(), "continue")->click();
    EXPECT_EQ(done, 1);
    clearKeys();
}

TEST(OnboardingView, AViewDestroyedOnTheMicrophoneTestGivesTheDictationKeyBack)
{
    clearKeys();
    auto host = std::make_shared<RecordingHost>();
    {
        OnboardingView view(host, {}, Step::shortcutPick, false);
        view.advance();
        ASSERT_TRUE(host->keyClaims->claimed());
    }
    EXPECT_FALSE(host->keyClaims->claimed());
    EXPECT_EQ(host->calls.last(), QStringLiteral("not listening"));
    clearKeys();
}

// "Change microphone" opens the microphone list under it; an input chosen while the key is held takes over the
// test at once: the level comes from the new input.
TEST(OnboardingView, ChangeMicrophoneOpensTheListAndTheTestGoesOnFromTheChosenInput)
{
    clearKeys();
    auto capture = std::make_shared<FakeAudioCapture>();
    auto host = std::make_shared<RecordingHost>();
    host->capture = capture;
    host->makeDefault = [capture](const QString& source) { capture->defaultSource = source; };
    OnboardingView view(host, {}, Step::shortcutPick, false);
    view.advance();
    ASSERT_EQ(view.step(), Step::testMic);
    QAbstractButton* change = button(view.body(), "mic-change");
    ASSERT_NE(change, nullptr) << "no Change microphone button";
    change->click();
    ASSERT_NE(view.microphonePicker(), nullptr) << "the list did not open";
    EXPECT_TRUE(host->calls.contains(QStringLiteral("microphones")));

    view.micTestKeyChanged(true);
    ASSERT_TRUE(view.mic().running());
    ASSERT_NE(capture->last, nullptr);
    EXPECT_EQ(capture->last->sourceName(), QStringLiteral("mic-1"));
    const LogMark mark;
    auto* usb = view.microphonePicker()->findChild<QPushButton*>(QStringLiteral("usb"));
    ASSERT_NE(usb, nullptr);
    usb->click();
    EXPECT_TRUE(view.mic().running());
    EXPECT_EQ(capture->opened, 2);
    EXPECT_EQ(capture->last->sourceName(), QStringLiteral("usb-mic"));
    EXPECT_EQ(host->calls.last(), QStringLiteral("listening"));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("onboarding: prova microfono, ingresso scelto: USB")));

    // A second press closes the list.
    change->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.microphonePicker(), nullptr);
    view.micTestKeyChanged(false);
    clearKeys();
}

// Without a list to offer (the screenshot mode, a developer preview), the button opens nothing.
TEST(OnboardingView, ChangeMicrophoneWithoutAListOpensNothing)
{
    clearKeys();
    auto host = std::make_shared<RecordingHost>();
    OnboardingView view(host, {}, Step::shortcutPick, false);
    view.advance();
    button(view.body(), "mic-change")->click();
    EXPECT_EQ(view.microphonePicker(), nullptr);
    clearKeys();
}

// Every discovery chip draws its symbol (an unknown name draws nothing but a dot).
TEST(OnboardingView, DiscoveryChipsHaveTheirSymbols)
{
    for (const auto& [label, symbol] : OnboardingFlow::discoverySources()) {
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_TRUE(OnboardingPaint::hasSymbol(symbol));
    }
}

// The sign-in page's waiting bars show on its cream page.
TEST(OnboardingView, SignInWaitingBarsShowOnTheCreamPage)
{
    clearKeys();
    auto host = std::make_shared<RecordingHost>();
    OnboardingView view(host, {}, Step::signUp, false);
    const auto* waiting = view.body()->findChild<QVOnbWaveform*>(QStringLiteral("sign-in-waiting"));
    ASSERT_NE(waiting, nullptr);
    EXPECT_GE(contrastRatio(over(waiting->ink(), QVOnbPalette::cream()), QVOnbPalette::cream()), 3);
    clearKeys();
}

// Each language row shows its flag in colour, drawn by the colour emoji font the set-up installs: the text font's
// fallback takes the flag's two regional letters apart and leaves an empty slot. So it does when language rows were
// laid out before, unshown (an earlier walk's step): measuring their flags once left the font drawing nothing.
TEST(OnboardingView, LanguageRowsShowTheirFlagsInColour)
{
    clearKeys();
    {
        OnboardingView earlier(std::make_shared<RecordingHost>(), {}, Step::nameSurvey, false);
        ASSERT_NE(earlier.body()->findChild<QWidget*>(QStringLiteral("language-it")), nullptr);
    }
    auto host = std::make_shared<RecordingHost>();
    OnboardingView view(host, {}, Step::nameSurvey, false);
    view.resize(1200, 786);
    view.show();
    QCoreApplication::processEvents();
    for (const char* code : { "it", "en", "de", "ar" }) {
        SCOPED_TRACE(code);
        auto* row = view.body()->findChild<QWidget*>(QStringLiteral("language-") + QLatin1String(code));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->layout(), nullptr);
        QWidget* flag = row->layout()->itemAt(0)->widget();
        ASSERT_NE(flag, nullptr);
        const QImage drawn = flag->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                if (pixel.alpha() > 200 && pixel.hsvSaturation() > 100 && pixel.value() > 60)
                    ++coloured;
            }
        EXPECT_GT(coloured, 20) << "an empty slot where the flag should be (the colour emoji font, "
                                   "fonts-noto-color-emoji, comes with scripts/setup)";
    }
    clearKeys();
}

// A missing permission says why on its row (not only in a tooltip), and an Allow that changed nothing
// turns into Try again.
TEST(OnboardingView, MissingPermissionsSayWhyOnTheirRows)
{
    clearKeys();
    setAppLanguage(QStringLiteral("en"));
    auto host = std::make_shared<RecordingHost>();
    OnboardingView view(host, {}, Step::trustPrivacy, false);
    view.resize(1200, 786);
    view.show();
    view.pollAccessibility();
    const auto reasons = view.body()->findChildren<QLabel*>(QStringLiteral("permission-reason"));
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_TRUE(reasons[0]->isVisible());
    EXPECT_EQ(reasons[0]->text(), QStringLiteral("no bus"));
    EXPECT_FALSE(reasons[1]->isVisible()) << "the microphone is there: nothing to explain";
    const auto allows = view.body()->findChildren<QLabel*>(QStringLiteral("permission-allow"));
    ASSERT_EQ(allows.size(), 2);
    QWidget* row = allows[0]->parentWidget();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(row, &release);
    EXPECT_EQ(host->calls.last(), QStringLiteral("ax"));
    EXPECT_EQ(allows[0]->text(), QStringLiteral("Try again"));
    EXPECT_TRUE(reasons[0]->isVisible());
    clearKeys();
}

// The window closed through the window manager on the microphone test gives the dictation key back
// (its close asks the same as close()); shown again on that step, the test takes the key again.
TEST(OnboardingWindow, ClosingTheWindowOnTheMicrophoneTestGivesTheDictationKeyBack)
{
    clearKeys();
    auto host = std::make_shared<RecordingHost>();
    OnboardingWindowController controller(host);
    controller.show();
    ASSERT_TRUE(controller.view());
    while (controller.view()->step() != Step::testMic)
        controller.view()->advance();
    ASSERT_TRUE(host->keyClaims->claimed());
    const LogMark mark;
    controller.window()->close();
    EXPECT_FALSE(host->keyClaims->claimed());
    EXPECT_EQ(mark.linesWith(QStringLiteral("onboarding: dettatura di sistema riattivata")).size(), 1);
    EXPECT_EQ(host->calls.last(), QStringLiteral("not listening"));
    controller.show();
    EXPECT_EQ(controller.view()->step(), Step::testMic);
    EXPECT_TRUE(host->keyClaims->claimed());
    controller.dropWindow();
    EXPECT_FALSE(host->keyClaims->claimed());
    clearKeys();
}

// The first show of a process sets the defaults and starts the downloads once; the end writes the
// onboarded flags and schedules the audios introduction.
TEST(OnboardingWindow, FirstShowRunsOnceAndTheEndWritesTheOnboardedFlags)
{
    clearKeys();
    int firstShows = 0;
    int intros = 0;
    int finished = 0;
    auto host = std::make_shared<RecordingHost>();
    OnboardingWindowController controller(host);
    QObject::connect(&controller, &OnboardingWindowController::firstShowOfProcess, [&] { ++firstShows; });
    QObject::connect(&controller, &OnboardingWindowController::audiosSyncIntroDue, [&] { ++intros; });
    QObject::connect(&controller, &OnboardingWindowController::finished, [&] { ++finished; });
    // Once per process: an earlier case (or run) of this process may have had it.
    const bool before = OnboardingWindowController::firstShowDone();
    controller.show();
    controller.show();
    EXPECT_EQ(firstShows, before ? 0 : 1);
    EXPECT_TRUE(OnboardingWindowController::firstShowDone());
    ASSERT_TRUE(controller.view());
    EXPECT_TRUE(controller.isVisible());
    EXPECT_TRUE(controller.isFullOnboarding());
    // As large as the pages where the screen has room; the pages scroll in a smaller screen.
    EXPECT_EQ(controller.window()->size(),
        QSize(1200, 786).boundedTo(controller.window()->screen()->availableGeometry().size()));

    writeSetting(UserDefaults::standard(), SettingsKeys::authEmail, QStringLiteral("  Ada.L@Example.com "));
    OnboardingView* view = controller.view();
    // Straight to the last step's Continue.
    while (view->step() != Step::done)
        view->advance();
    view->advance();
    EXPECT_TRUE(UserDefaults::standard().boolValue(SettingsKeys::onboardingDone.name()));
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("userOnboarded.ada.l@example.com")));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(intros, 1);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_TRUE(controller.window()) << "the closed window is kept";

    // A sign-in of a new account continues at the home choice, and ends with the flags too.
    removeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone);
    int continued = 0;
    controller.continueAfterSignIn([&] { ++continued; });
    ASSERT_TRUE(controller.view());
    EXPECT_EQ(controller.view()->step(), Step::nameSurvey) << "no notched screen: the home choice is passed";
    controller.showSignInOnly([&] { ++continued; });
    EXPECT_TRUE(controller.view()->loginOnly());
    EXPECT_FALSE(controller.isFullOnboarding());
    host->signIn();
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::onboardingDone.name()))
        << "the sign-in-only variant writes nothing";
    clearKeys();
}

// The window reads and writes the settings of the store its host gives, not the process's.
TEST(OnboardingWindow, TheEndWritesTheFlagsInTheHostsStore)
{
    clearKeys();
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    auto host = std::make_shared<RecordingHost>(defaults);
    OnboardingWindowController controller(host);
    controller.show();
    ASSERT_TRUE(controller.view());
    OnboardingView* view = controller.view();
    while (view->step() != Step::done)
        view->advance();
    view->advance();
    EXPECT_TRUE(defaults.boolValue(SettingsKeys::onboardingDone.name()));
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::onboardingDone.name()))
        << "the end wrote the process's store instead of the host's";
    clearKeys();
}

// The program ended part-way through the onboarding (or after it, with no speech model yet): the next start
// shows it again where the user had got to, in the language chosen, not from the first step in English. A
// replay still starts from the beginning.
TEST(OnboardingWindow, ALaterStartPicksTheOnboardingUpWhereTheUserLeftIt)
{
    clearKeys();
    auto host = std::make_shared<RecordingHost>();
    {
        OnboardingWindowController first(host);
        first.show(true);
        ASSERT_TRUE(first.view());
        EXPECT_EQ(first.view()->step(), Step::signUp) << "nothing to pick up on a first start";
        EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("en"));
        OnboardingView* view = first.view();
        while (view->step() != Step::nameSurvey)
            view->advance();
        view->pickLanguage(QStringLiteral("fr"));
        view->setUserName(QStringLiteral("Ada"));
        view->advance();
        ASSERT_EQ(view->step(), Step::controlData);
        view->advance();
        ASSERT_EQ(view->step(), Step::trustPrivacy);
        ASSERT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("fr"));
    }
    // A later start, as the program shows the onboarding at launch.
    struct Row {
        const char* what;
        bool finished;
        Step expected;
    };
    for (const Row& row : { Row { "left part-way", false, Step::trustPrivacy }, Row { "finished", true, Step::done } }) {
        SCOPED_TRACE(row.what);
        if (row.finished)
            writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
        OnboardingWindowController later(host);
        later.show(true);
        ASSERT_TRUE(later.view());
        EXPECT_EQ(later.view()->step(), row.expected);
        EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("fr")) << "the interface language was reset";
        EXPECT_EQ(dictationLanguage(UserDefaults::standard()), QStringLiteral("fr"));
    }
    // A replay (show without resuming) starts over, in English.
    OnboardingWindowController replay(host);
    replay.show();
    ASSERT_TRUE(replay.view());
    EXPECT_EQ(replay.view()->step(), Step::signUp);
    EXPECT_EQ(appLanguage(UserDefaults::standard()), QStringLiteral("en"));
    clearKeys();
}

// In Arabic and Urdu the onboarding window reads from the right: a start in such a language, and the language
// step choosing one, mirror its pages and the downloads' notice over them; a left-to-right language does not.
TEST(OnboardingWindow, ReadsFromTheRightInArabicAndUrdu)
{
    const auto centreX = [](QWidget* w, QWidget* window) {
        return w->mapTo(window, QPointF(w->width() / 2.0, 0)).x();
    };
    const auto settle = [] {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    };
    struct Row {
        const char* language;
        bool fromRight;
    };
    for (const Row& row : { Row { "ar", true }, Row { "ur", true }, Row { "de", false } }) {
        SCOPED_TRACE(row.language);
        const QString code = QString::fromLatin1(row.language);
        clearKeys();
        auto host = std::make_shared<RecordingHost>();

        // The sign-in-only window keeps the language it is opened in: its sign-in column leads.
        setAppLanguage(code);
        OnboardingWindowController signIn(host);
        signIn.showSignInOnly([] {});
        ASSERT_TRUE(signIn.view());
        settle();
        QWidget* window = signIn.window();
        EXPECT_EQ(window->layoutDirection(), row.fromRight ? Qt::RightToLeft : Qt::LeftToRight);
        QWidget* button = signIn.view()->body()->findChild<QWidget*>(QStringLiteral("sign-in"));
        ASSERT_TRUE(button);
        EXPECT_EQ(centreX(button, window) > window->width() / 2.0, row.fromRight)
            << "the sign-in button at x " << centreX(button, window);
        signIn.dropWindow();

        // The full onboarding starts in English, from the left; the language step's choice turns it.
        OnboardingWindowController controller(host);
        controller.show();
        ASSERT_TRUE(controller.view());
        window = controller.window();
        EXPECT_EQ(window->layoutDirection(), Qt::LeftToRight);
        OnboardingView* view = controller.view();
        while (view->step() != Step::nameSurvey)
            view->advance();
        view->pickLanguage(code);
        view->setUserName(QStringLiteral("Ada"));
        view->advance();
        ASSERT_EQ(view->step(), Step::controlData);
        settle();
        EXPECT_EQ(window->layoutDirection(), row.fromRight ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(view->layoutDirection(), window->layoutDirection());
        auto* notice = window->findChild<ModelDownloadNotice*>();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->layoutDirection(), window->layoutDirection());
        // The back link at the top of the reading side, the consent cards' texts from that side too.
        auto* back = view->body()->findChild<QVOnbBackLink*>();
        ASSERT_TRUE(back);
        EXPECT_EQ(centreX(back, window) > window->width() / 2.0, row.fromRight)
            << "the back link at x " << centreX(back, window);
        // Each text reads in the interface's direction, also one that starts with the program's Latin name.
        for (auto* label : view->body()->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                EXPECT_EQ(label->text().isRightToLeft(), row.fromRight) << label->text().toStdString();
            }
        }
        controller.dropWindow();
    }
    clearKeys();
}

// The chips and the back link paint their symbol on the reading side and their words inside their padding,
// beside the symbol: mirrored in a view that reads from the right.
TEST(OnboardingKit, ChipsAndTheBackLinkPaintFromTheReadingSide)
{
    setAppLanguage(QStringLiteral("en"));
    for (const Qt::LayoutDirection direction : { Qt::LeftToRight, Qt::RightToLeft }) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "from the right" : "from the left");
        const bool rtl = direction == Qt::RightToLeft;
        QWidget page;
        page.setLayoutDirection(direction);
        auto* chip = new QVOnbChip(QStringLiteral("X / Twitter"), QStringLiteral("bird"), false, [] {}, &page);
        chip->setGeometry(QRect(QPoint(10, 10), chip->sizeHint()));
        auto* back = new QVOnbBackLink([] {}, &page);
        back->move(10, 80);
        page.resize(400, 140);
        page.show();
        QCoreApplication::processEvents();
        for (QWidget* widget : { static_cast<QWidget*>(chip), static_cast<QWidget*>(back) }) {
            QRectF ink;
            for (const TextFit::Shown& shown : TextFit::texts(&page))
                if (shown.widget == widget)
                    ink |= shown.ink;
            ASSERT_FALSE(ink.isEmpty());
            const QRectF box(widget->geometry());
            const double padding = widget == chip ? 16 : 0;
            // The symbol's room (its width and gap) is on the reading side, the words against it.
            const double symbolRoom = widget == chip ? 22 : 21;
            EXPECT_GE(ink.left(), box.left() + (rtl ? padding : padding + symbolRoom) - 2) << ink.left();
            EXPECT_LE(ink.right(), box.right() - (rtl ? padding + symbolRoom : 0) + 2) << ink.right();
        }
    }
}

TEST(PanelsGallery, ListsThePanelsAndStagesTheSelectedOne)
{
    setAppLanguage(QStringLiteral("en"));
    const auto entries = QVPanelsPreview::entries(UserDefaults::standard());
    ASSERT_EQ(entries.size(), 4);
    QStringList titles;
    for (const auto& entry : entries)
        titles.append(entry.title);
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("Hint — ready"), QStringLiteral("Hint — welcome"),
            QStringLiteral("Hint — signed out"), QStringLiteral("What's new") }));
    EXPECT_EQ(QVPanelsPreview::selectedEntry(UserDefaults::standard(), QStringLiteral("nothing")).id,
        QStringLiteral("hint-pronto"));
    EXPECT_EQ(QVPanelsPreview::sizeLine(QSizeF(380, 480)), QStringLiteral("380×480"));
    EXPECT_EQ(QVPanelsPreview::sizeLine(QSizeF(200.9, 10.2)), QStringLiteral("200×10"));

    {
        // The longest Italian title wraps in its row instead of being cut.
        setAppLanguage(QStringLiteral("it"));
        QVPanelsPreview italian(
            QStringLiteral("hint-pronto"), false, UserDefaults::standard(), Scheduler::main(), nullptr);
        italian.resize(1000, 700);
        italian.show();
        QCoreApplication::processEvents();
        auto* row = italian.findChild<QAbstractButton*>(QStringLiteral("panel-row-hint-pronto"));
        ASSERT_NE(row, nullptr);
        const QFontMetricsF metrics(KitPaint::systemFont(13, QFont::DemiBold));
        const QString title = QStringLiteral("Avviso — sei pronto (fine onboarding)");
        const double lines = std::ceil(metrics.horizontalAdvance(title) / double(row->width() - 24));
        EXPECT_GE(row->height(), int(8 + lines * metrics.lineSpacing() - 2 + 2 + 14 + 8)) << row->width();
        setAppLanguage(QStringLiteral("en"));
    }
    QVPanelsPreview gallery(QStringLiteral("hint-pronto"), false, UserDefaults::standard(), Scheduler::main(), nullptr);
    EXPECT_EQ(gallery.stagedIdentity(), QStringLiteral("hint-pronto-l"));
    EXPECT_EQ(QVPanelsPreview::backdrop(false), QColor(0xD8, 0xD2, 0xC6));
    gallery.findChild<QAbstractButton*>(QStringLiteral("panel-row-whats-new"))->click();
    EXPECT_EQ(gallery.selection(), QStringLiteral("whats-new"));
    EXPECT_EQ(gallery.stagedPanel()->size(), QSize(380, 480));
    gallery.setDark(true);
    EXPECT_EQ(gallery.stagedIdentity(), QStringLiteral("whats-new-d"));
    EXPECT_EQ(QVPanelsPreview::backdrop(true), QColor(0x2A, 0x2B, 0x2E));
    setAppLanguage(QStringLiteral("it"));
}

// On the dark stage the hint cards wear the dark material (the automatic look stands for the desktop's),
// on the light one the light card; a look the user picked is kept on both.
TEST(PanelsGallery, HintCardsFollowTheStageScheme)
{
    const auto lightness = [](bool dark) {
        QVPanelsPreview gallery(
            QStringLiteral("hint-benvenuto"), dark, UserDefaults::standard(), Scheduler::main(), nullptr);
        const QImage card = gallery.stagedPanel()->grab().toImage();
        double sum = 0;
        int count = 0;
        for (int y = 0; y < card.height(); y += 2)
            for (int x = 0; x < card.width(); x += 2)
                if (const QColor pixel = card.pixelColor(x, y); pixel.alpha() == 255) {
                    sum += pixel.lightnessF();
                    ++count;
                }
        return count ? sum / count : -1.0;
    };
    EXPECT_GT(lightness(false), 0.6);
    EXPECT_LT(lightness(true), 0.4);
    writeSetting(UserDefaults::standard(), SettingsKeys::agentHUDGlass, QStringLiteral("chiaro"));
    EXPECT_GT(lightness(true), 0.6);
    removeSetting(UserDefaults::standard(), SettingsKeys::agentHUDGlass);
}

TEST(OnboardingKit, WaveformAndStepperFollowTheirRules)
{
    // One bar: envelope 1; the outermost of 13 swing at most 0.2 of the range before the floor.
    for (double t : { 0.0, 0.4, 1.3, 7.7 }) {
        EXPECT_GE(QVOnbWaveform::barHeight(0, 13, t), 0.06 * 18 + 4 - 1e-9);
        EXPECT_LE(QVOnbWaveform::barHeight(0, 13, t), std::max(1.0 * 0.2, 0.06) * 18 + 4 + 1e-9);
        EXPECT_LE(QVOnbWaveform::barHeight(0, 1, t), 22.0 + 1e-9);
    }
    QVOnbStepper stepper({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }, 5, -0.2);
    stepper.resize(600, 54);
    EXPECT_EQ(stepper.progressWidth(), 0.0);
    EXPECT_EQ(stepper.titleColor(0), QVOnbPalette::ink40());
    EXPECT_NEAR(stepper.chevronColor(1).alphaF(), 0.5, 0.01);
    stepper.set({ QStringLiteral("A") }, 0, 0.5);
    EXPECT_EQ(stepper.progressWidth(), 300.0);
    EXPECT_EQ(stepper.titleColor(0), QVOnbPalette::ink());
}

// The check samples what the view painted: a shown view's paints move on; a view no longer painted
// stays where it was, however the clock moves.
TEST(MockupSelfCheck, SamplesWhatThePaintsDrew)
{
    QWidget window;
    window.resize(900, 640);
    auto* view = new QVMockupCarousel(999999, QStringLiteral("claude"), &window);
    EXPECT_FALSE(view->painted()) << "nothing drawn yet";
    window.show();
    ASSERT_TRUE(waitFor([&] { return view->painted() && view->painted()->typed > 3; }, 20000));
    EXPECT_EQ(view->painted()->app, QStringLiteral("claude"));
    window.hide();
    pump(50);
    const MockupCarousel::Frame still = *view->painted();
    pump(700);
    EXPECT_EQ(view->painted()->typed, still.typed);
    EXPECT_EQ(view->painted()->revealed, still.revealed);
}

// The sign-up step's drawn application windows carry a Linux desktop's window buttons, not another desktop's
// three coloured lights.
TEST(MockupSelfCheck, TheDrawnWindowsHaveNoTrafficLights)
{
    QWidget window;
    window.resize(900, 640);
    auto* view = new QVMockupCarousel(999999, QStringLiteral("claude"), &window);
    view->setGeometry(0, 0, 900, 640);
    window.show();
    ASSERT_TRUE(waitFor([&] { return view->painted().has_value(); }, 20000));
    const QImage image = view->grab().toImage();
    const QColor lights[] = { QColor(255, 95, 87), QColor(254, 188, 46), QColor(40, 200, 64) };
    int lit = 0;
    for (int y = 0; y < std::min(image.height(), 90); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            for (const QColor& light : lights)
                lit += std::abs(pixel.red() - light.red()) + std::abs(pixel.green() - light.green())
                        + std::abs(pixel.blue() - light.blue())
                    < 60;
        }
    EXPECT_EQ(lit, 0);
}

TEST(MockupSelfCheck, LinesLineUpAndAStillMockupFails)
{
    using namespace MockupSelfCheck;
    EXPECT_FALSE(summarize({}));
    EXPECT_EQ(resultLine(QStringLiteral("notes"), std::nullopt),
        QStringLiteral("FAIL notes: nessun <mock-ui> nella pagina (bundle non caricato?)"));
    QList<Sample> still;
    for (int typed = 0; typed <= 40; typed += 10)
        still.append({ 5, typed });
    EXPECT_EQ(resultLine(QStringLiteral("chatgpt"), summarize(still)),
        QStringLiteral("FAIL chatgpt   rivelati 5→5  digitati 0→40 caratteri"));
    EXPECT_EQ(resultLine(QStringLiteral("claude"), Range { 0, 4, 0, 12 }),
        QStringLiteral("PASS claude    rivelati 0→4  digitati 0→12 caratteri"));
    EXPECT_EQ(verdictLine(true), QStringLiteral("\nTUTTE E SEI ANIMANO DENTRO L'APP"));
    // Every drawn mock-up held on screen reveals its parts and types its phrase over six seconds.
    for (const QString& key : MockupCarousel::appKeys()) {
        QList<Sample> samples;
        for (int i = 0; i < 12; ++i) {
            const auto frame = MockupCarousel::frameAt(2500 + i * 500, 999999, key);
            EXPECT_EQ(frame.app, key);
            samples.append({ frame.revealed, frame.typed });
        }
        EXPECT_TRUE(passed(*summarize(samples))) << key.toStdString();
    }
}

// The failed download's notice on the steps with a Continue button: it never lies over the button, which
// the user can bring into view and click, also where the screen is smaller than the pages.
TEST(OnboardingWindow, TheDownloadNoticeNeverCoversContinue)
{
    clearKeys();
    setAppLanguage(QStringLiteral("en"));
    auto host = std::make_shared<RecordingHost>();
    OnboardingWindowController controller(host);
    controller.show();
    ASSERT_TRUE(controller.view());
    QWidget* window = controller.window();
    auto* notice = window->findChild<ModelDownloadNotice*>();
    ASSERT_TRUE(notice);
    OnboardingView* view = controller.view();
    while (view->step() != Step::nameSurvey)
        view->advance();
    view->setUserName(QStringLiteral("Ada"));
    view->advance();
    for (const Step step : { Step::controlData, Step::trustPrivacy, Step::shortcutPick }) {
        SCOPED_TRACE(int(step));
        ASSERT_EQ(view->step(), step);
        notice->present({ ModelDownloadNotice::Shown::Kind::failure });
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        auto* button = view->body()->findChild<QWidget*>(QStringLiteral("continue"));
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible());
        if (auto* scroll = window->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(button);
        QCoreApplication::processEvents();
        const QRect buttonRect(button->mapTo(window, QPoint(0, 0)), button->size());
        const QRect noticeRect(notice->mapTo(window, QPoint(0, 0)), notice->size());
        EXPECT_TRUE(notice->isVisible());
        EXPECT_FALSE(buttonRect.intersects(noticeRect))
            << "Continue at " << buttonRect.y() << ".." << buttonRect.bottom() << ", the notice from "
            << noticeRect.y();
        EXPECT_TRUE(window->rect().contains(buttonRect)) << "Continue lies outside the window";
        QWidget* hit = window->childAt(buttonRect.center());
        EXPECT_TRUE(hit == button || button->isAncestorOf(hit))
            << "another widget takes the click: " << (hit ? hit->objectName().toStdString() : std::string("none"));
        view->advance();
    }
    controller.dropWindow();
    clearKeys();
}
