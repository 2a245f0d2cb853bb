#include "core/SettingsKeys.h"
#include "core/AppFolders.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "engines/ModelCatalog.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingView.h"
#include "platform/Clock.h"
#include "platform/KeyTable.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/SignInBrowser.h"
#include "support/BackendProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/WindowManagerClose.h"
#include "support/XvfbSession.h"
#include "BuildPaths.h"

#include <QAbstractButton>
#include <QLayout>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using Step = OnboardingFlow::Step;

namespace {
const QString email = QStringLiteral("prima.volta@example.com");
const QString password = QStringLiteral("una password lunga");
const QString spoken = QStringLiteral("la prima dettatura vera");

// A browser that signs up on the backend's sign-in page and hands the return link to the program.
QString writeSigningUpBrowser()
{
    const QString path = testHome() + QStringLiteral("/signup-browser");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\necho \"$1\" >> \"$0.opened\"\n" + browserSignInFunctions
        + "open_page \"$1\" || exit 1\n"
          "sign_in \"$QV_TEST_EMAIL\" \"$QV_TEST_PASSWORD\" signup\n"
          "link=$(echo \"$reply\" | grep -o 'href=\"quenvale://auth#[^\"]*\"' | head -n 1 "
          "| sed 's/^href=\"//; s/\"$//; s/&amp;/\\&/g')\n"
          "[ -n \"$link\" ] || exit 1\n"
          "exec \"$QV_TEST_PROGRAM\" \"$link\"\n");
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

struct Program {
    QProcess process;
    Program(const XvfbSession& session, const BackendProcess& backend, const QString& browser, const PulseServer& pulse)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
        env.insert(QStringLiteral("PATH"),
            qEnvironmentVariable("QV_STANDIN_BIN") + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(
            QStringLiteral("STANDIN_WHISPER_REPLY"), QStringLiteral("{\"text\":\" ") + spoken + QStringLiteral("\"}"));
        env.insert(QStringLiteral("DISPLAY"), session.displayName());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("QUENVALE_UI_SHOTS"));
        // No model ever comes from the public hub in a test.
        env.insert(QStringLiteral("QUENVALE_MODEL_HUB_BASE"), QStringLiteral("http://127.0.0.1:9/hub"));
        const QString base = backend.baseUrl().toString();
        for (const char* variable :
            { "QUENVALE_API_BASE", "QUENVALE_SYNC_BASE", "QUENVALE_WEB_BASE", "QUENVALE_SITE_BASE" })
            env.insert(QString::fromLatin1(variable), base);
        env.insert(QStringLiteral("BROWSER"), browser);
        env.insert(QStringLiteral("QV_TEST_EMAIL"), email);
        env.insert(QStringLiteral("QV_TEST_PASSWORD"), password);
        env.insert(QStringLiteral("QV_TEST_PROGRAM"), QStringLiteral(QV_PROGRAM_PATH));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QV_PROGRAM_PATH), {});
    }
    ~Program() { stop(); }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(30000))
            process.kill();
        process.waitForFinished(5000);
    }
};

QString xdotoolOutput(const XvfbSession& session, const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), session.displayName());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Where a control of a step lies inside the 1200 × 786 window: the same view, laid out here offscreen
// with the same fonts, says so.
QPoint controlCentre(Step step, const QString& name)
{
    // In the screenshot mode the probe has no side effects (no language switch, no microphone), and it
    // speaks the program's language of the moment.
    L10nState::shared().setLang(
        UserDefaults::standard().stringValue(SettingsKeys::appLanguage.name()).value_or(QStringLiteral("it")));
    qputenv("QUENVALE_UI_SHOTS", "");
    QPoint centre;
    {
        OnboardingView probe(OnboardingHost::makeNull(UserDefaults::standard(), Scheduler::main()), {}, step, false);
        probe.show();
        probe.layout()->activate();
        if (probe.body() && probe.body()->layout())
            probe.body()->layout()->activate();
        QCoreApplication::processEvents();
        if (const QWidget* control = probe.findChild<QWidget*>(name))
            centre = control->mapTo(&probe, control->rect().center());
    }
    qunsetenv("QUENVALE_UI_SHOTS");
    return centre;
}

class OnboardingProgram : public ::testing::Test {
protected:
    bool click(Step step, const QString& name)
    {
        const QPoint at = controlCentre(step, name);
        if (at.isNull())
            return false;
        pump(300);
        return session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                   QString::number(at.x()), QString::number(at.y()) })
            && session.xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    }
    // Clicks a control until the step after it shows (a click can land while a card beside the bar
    // comes up and the window is not yet the active one again).
    bool advanceWith(const LogMark& mark, Step step, const QString& name, Step next)
    {
        const QString line = QStringLiteral("onboarding: passo %1").arg(int(next));
        for (int attempt = 0; attempt < 3; ++attempt) {
            session.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
            if (!click(step, name))
                return false;
            if (waitFor([&] { return mark.since().contains(line); }, 8000))
                return true;
        }
        return false;
    }
    bool reached(const LogMark& mark, Step step)
    {
        return waitFor([&] { return mark.since().contains(QStringLiteral("onboarding: passo %1").arg(int(step))); });
    }

    // The peers of a first run: the display, the sound server with a tone to play, the backend, and a
    // fresh home with the speech model in place (sparse: no disk is used).
    void SetUp() override
    {
        for (const char* program : { "Xvfb", "openbox", "curl", "xdotool", "xwininfo", "pulseaudio", "pactl" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program)))
                << program << " is needed (scripts/setup installs it)";
        ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
        ASSERT_TRUE(pulse.isRunning()) << pulse.error().toStdString();
        tone = testHome() + QStringLiteral("/onboarding-tone.wav");
        // Long enough to sound from the microphone test through the first dictation, retried clicks included.
        ASSERT_TRUE(pulse.makeTone(tone, 45.0, 0.5));
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        QString error;
        front = LinuxFacilities::makeX11FrontmostApplication(session.displayName(), &error);
        ASSERT_TRUE(front) << error.toStdString();
        UserDefaults::standard().removeAll();
        QDir().mkpath(modelsDirectory(UserDefaults::standard()));
        const ModelCatalog::Entry& model = ModelCatalog::speechModel(QStringLiteral("best"));
        QFile file(modelsDirectory(UserDefaults::standard()) + QLatin1Char('/') + model.fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(model.expectedSize));
    }

    // Starts the program and walks as a new user from the sign-up to the microphone test, the tone
    // playing into the microphone.
    void walkToTheMicrophoneTest(const LogMark& mark)
    {
        program = std::make_unique<Program>(session, backend, writeSigningUpBrowser(), pulse);
        ASSERT_TRUE(program->process.waitForStarted(30000));
        ASSERT_TRUE(waitFor([&] { return mark.since().contains(QStringLiteral("onboarding: finestra a schermo")); }))
            << mark.since().toStdString();
        ASSERT_TRUE(waitFor([&] {
            window = xdotoolOutput(session,
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(program->process.processId()), QStringLiteral("--name"),
                    QStringLiteral("^Quenvale$") })
                         .section(u'\n', 0, 0);
            return !window.isEmpty();
        }));
        EXPECT_TRUE(mark.waitFor(QStringLiteral("onboarding: default modelli impostati (asr=best")));
        EXPECT_TRUE(mark.waitFor(QStringLiteral("onboarding: modelli già presenti")));

        // Sign-up through the browser: no click after the button.
        // The display has no notched screen: the home choice is passed, the bar is the home.
        ASSERT_TRUE(click(Step::signUp, QStringLiteral("sign-in")));
        ASSERT_TRUE(reached(mark, Step::nameSurvey)) << mark.since().toStdString();
        EXPECT_FALSE(mark.since().contains(QStringLiteral("onboarding: passo %1").arg(int(Step::chooseHome))));
        EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::authEmail.name()), email);
        EXPECT_TRUE(mark.waitFor(QStringLiteral("onboarding: accesso completato, si prosegue")));
        EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::uiHome.name()), QStringLiteral("bar"));

        // The spoken language becomes the interface and the dictation language.
        EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::appLanguage.name()), QStringLiteral("en"));
        ASSERT_TRUE(click(Step::nameSurvey, QStringLiteral("language-fr")));
        // The pick shows on the home (the card beside the bar takes the flag in place of the globe).
        EXPECT_TRUE(
            waitFor([&] { return mark.since().contains(QStringLiteral("Choose your language 🇫🇷\" a schermo")); }))
            << mark.since().toStdString();
        // The home's card may take the keyboard as it comes up: the name is typed into the onboarding
        // window once it is the active one again, and typed again when it did not arrive.
        for (int attempt = 0; attempt < 3 && !mark.since().contains(QStringLiteral("onboarding: passo 3"));
             ++attempt) {
            session.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
            ASSERT_TRUE(click(Step::nameSurvey, QStringLiteral("survey-name")));
            session.xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace") });
            ASSERT_TRUE(session.xdotool(
                { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("Ada") }));
            ASSERT_TRUE(click(Step::nameSurvey, QStringLiteral("survey-continue")));
            waitFor([&] { return mark.since().contains(QStringLiteral("onboarding: passo 3")); }, 5000);
        }
        ASSERT_TRUE(reached(mark, Step::controlData)) << mark.since().toStdString();
        EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::appLanguage.name()), QStringLiteral("fr"));
        EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::language.name()), QStringLiteral("fr"));
        EXPECT_TRUE(mark.waitFor(QStringLiteral("onboarding: lingua scelta fr → interfaccia e dettatura")));

        ASSERT_TRUE(advanceWith(mark, Step::controlData, QStringLiteral("continue"), Step::trustPrivacy))
            << mark.since().toStdString();
        EXPECT_TRUE(mark.waitFor(QStringLiteral("onboarding: consenso raccolta dettature DATO")));
        ASSERT_TRUE(advanceWith(mark, Step::trustPrivacy, QStringLiteral("continue"), Step::shortcutPick))
            << mark.since().toStdString();
        ASSERT_TRUE(advanceWith(mark, Step::shortcutPick, QStringLiteral("continue"), Step::testMic))
            << mark.since().toStdString();
        player = pulse.play(tone);
        ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
    }

    // The key held on the microphone test for two seconds: the level it showed, none when the test never
    // saw the key. No dictation starts meanwhile.
    std::optional<double> holdOnTheMicrophoneTest(const QString& key)
    {
        const LogMark test;
        if (!session.xdotool({ QStringLiteral("keydown"), key }))
            return std::nullopt;
        const bool pressed
            = waitFor([&] { return test.since().contains(QStringLiteral("prova microfono, tasto premuto")); }, 10000);
        pump(2000);
        session.xdotool({ QStringLiteral("keyup"), key });
        EXPECT_TRUE(pressed) << test.since().toStdString();
        if (!pressed || !waitFor([&] { return test.since().contains(QStringLiteral("tasto rilasciato")); }))
            return std::nullopt;
        EXPECT_FALSE(test.since().contains(QStringLiteral("PTT start"))) << test.since().toStdString();
        const QRegularExpression peak(QStringLiteral("livello massimo ([0-9.]+)"));
        const auto match = peak.match(test.since());
        return match.hasMatch() ? std::optional<double>(match.captured(1).toDouble()) : std::nullopt;
    }

    // The shortcut held over a new window that takes what is typed: what it received.
    QString dictateInto(const QString& key, const QString& windowClass)
    {
        const QString received = testHome() + QStringLiteral("/") + windowClass + QStringLiteral(".txt");
        QFile::remove(received);
        auto receiver = startTextReceiver(session, *front, received, windowClass);
        EXPECT_TRUE(receiver) << "the receiving window never became the active one";
        if (!receiver)
            return {};
        const LogMark dictation;
        EXPECT_TRUE(session.xdotool({ QStringLiteral("keydown"), key }));
        EXPECT_TRUE(waitFor([&] { return dictation.since().contains(QStringLiteral("PTT start")); }))
            << dictation.since().toStdString();
        pump(2500);
        EXPECT_TRUE(session.xdotool({ QStringLiteral("keyup"), key }));
        waitFor([&] { return readText(received).contains(spoken, Qt::CaseInsensitive); });
        EXPECT_TRUE(readText(received).contains(spoken, Qt::CaseInsensitive))
            << "received: " << readText(received).toStdString() << "\n"
            << dictation.since().toStdString();
        return readText(received);
    }

    XvfbSession session;
    PulseServer pulse;
    BackendProcess backend;
    QString tone;
    std::shared_ptr<FrontmostApplication> front;
    std::unique_ptr<Program> program;
    std::unique_ptr<ChildProcess> player;
    QString window;
};
} // namespace

// A new user's first start: the onboarding opens, the browser signs up and the step moves on by itself,
// xdotool walks every step (the language picked becomes the interface and dictation language), the
// microphone test shows the level of a real sound source while the held key starts no dictation, and
// at the end a dictation types into a real window. A second start shows no onboarding.
TEST_F(OnboardingProgram, FirstRunFromSignUpToTheFirstDictation)
{
    const LogMark mark;
    walkToTheMicrophoneTest(mark);
    ASSERT_FALSE(HasFatalFailure());

    // The microphone test: the held key shows the level of the playing source and starts no dictation.
    const LogMark test;
    const auto level = holdOnTheMicrophoneTest(QStringLiteral("alt"));
    ASSERT_TRUE(level.has_value()) << test.since().toStdString();
    EXPECT_GT(*level, 0.2) << "the level did not move with the tone";
    EXPECT_TRUE(test.waitFor(QStringLiteral("comandi dettatura ignorati: li gestisce l'onboarding")))
        << test.since().toStdString();

    // "Change microphone" opens the settings' list of inputs under it; a second click closes it.
    const LogMark change;
    ASSERT_TRUE(click(Step::testMic, QStringLiteral("mic-change")));
    EXPECT_TRUE(change.waitFor(QStringLiteral("onboarding: prova microfono, elenco dei microfoni aperto")))
        << change.since().toStdString();
    ASSERT_TRUE(click(Step::testMic, QStringLiteral("mic-change")));

    ASSERT_TRUE(click(Step::testMic, QStringLiteral("mic-yes")));
    ASSERT_TRUE(reached(mark, Step::done));
    EXPECT_TRUE(mark.waitFor(QStringLiteral("onboarding: dettatura di sistema riattivata")));
    // The last step's card comes up beside the bar as the page shows: the click is repeated like the
    // other steps' until the flow says it is done.
    bool completed = false;
    for (int attempt = 0; attempt < 3 && !completed; ++attempt) {
        session.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
        ASSERT_TRUE(click(Step::done, QStringLiteral("continue")));
        completed = waitFor([&] { return mark.since().contains(QStringLiteral("onboarding: completato")); }, 8000);
    }
    ASSERT_TRUE(waitFor([] { return UserDefaults::standard().boolValue(SettingsKeys::onboardingDone.name()); }))
        << mark.since().toStdString();
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("userOnboarded.") + email));

    // The first real dictation, into a real window (the one-time welcome card of a first press was seen).
    writeSetting(UserDefaults::standard(), SettingsKeys::restingHintWelcomeShown, true);
    // The end of the onboarding brings up the main window: the receiving window comes up after it.
    EXPECT_TRUE(waitFor([&] { return mark.since().contains(QStringLiteral("finestra principale: mostrata")); }))
        << mark.since().toStdString();
    pump(1500);
    dictateInto(QStringLiteral("alt+space"), QStringLiteral("QvFirstDictation"));
    program->stop();

    // A second start goes straight to the program.
    const LogMark again;
    Program second(session, backend, writeSigningUpBrowser(), pulse);
    ASSERT_TRUE(second.process.waitForStarted(30000));
    ASSERT_TRUE(waitFor([&] { return again.since().contains(QStringLiteral("avvio: sequenza di lancio completata")); }))
        << again.since().toStdString();
    pump(500);
    EXPECT_FALSE(again.since().contains(QStringLiteral("onboarding: finestra a schermo")))
        << again.since().toStdString();
}

// A new user whose dictation key is a custom shortcut (Ctrl+Alt+K, the bare Alt hold off) walks the
// onboarding: on the microphone test the shortcut, grabbed on another X connection than the window's,
// moves the bars with the tone. The window closed then through the window manager gives the shortcut
// back to dictation: held over another window, it starts one and the words are typed there.
TEST_F(OnboardingProgram, TheCustomShortcutMovesTheBarsAndClosingTheWindowGivesItBackToDictation)
{
    UserDefaults& defaults = UserDefaults::standard();
    writeSetting(defaults, SettingsKeys::holdOptionToDictate, false);
    writeSetting(defaults, SettingsKeys::hotkeyPreset, QStringLiteral("custom"));
    writeSetting(defaults, SettingsKeys::hotkeyCustomKeyCode, qint64(40)); // K
    writeSetting(defaults, SettingsKeys::hotkeyCustomModifiers, qint64(KeyTable::flagControl | KeyTable::flagOption));
    writeSetting(defaults, SettingsKeys::hotkeyCustomLabel, QStringLiteral("⌃⌥K"));
    const QString shortcut = QStringLiteral("ctrl+alt+k");
    const LogMark mark;
    walkToTheMicrophoneTest(mark);
    ASSERT_FALSE(HasFatalFailure());

    const auto level = holdOnTheMicrophoneTest(shortcut);
    ASSERT_TRUE(level.has_value()) << mark.since().toStdString();
    EXPECT_GT(*level, 0.2) << "the level did not move with the tone";

    const LogMark closing;
    ASSERT_TRUE(closeThroughWindowManager(session.displayName(), window));
    EXPECT_TRUE(closing.waitFor(QStringLiteral("onboarding: dettatura di sistema riattivata")))
        << closing.since().toStdString();
    // The window is withdrawn (the program keeps it to show again): the server no longer maps it.
    EXPECT_TRUE(waitFor([&] {
        QProcess info;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), session.displayName());
        info.setProcessEnvironment(env);
        info.start(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window });
        info.waitForFinished(30000);
        return !QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("IsViewable"));
    })) << "the onboarding window is still on the display";
    ASSERT_EQ(program->process.state(), QProcess::Running);

    // The one-time welcome card of a first press was seen.
    writeSetting(defaults, SettingsKeys::restingHintWelcomeShown, true);
    player = pulse.play(tone);
    ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
    const LogMark dictation;
    dictateInto(shortcut, QStringLiteral("QvAfterClosing"));
    EXPECT_FALSE(dictation.since().contains(QStringLiteral("comandi dettatura ignorati")))
        << dictation.since().toStdString();
}
