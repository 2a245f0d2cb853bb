// The sound self-test inside the real program, on a private display with a private sound server, the
// backend it signs in to and the stand-in speech server: the scenarios hear what they expect, the real
// dictation's text reaches no window, and the program keeps running afterwards.
#include "platform/linux/LinuxFacilities.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/XvfbSession.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(SoundSelfTestProgram, everyScenarioPassesAndTheDictationTypesIntoNoWindow)
{
    const LogMark mark;
    SignedInDesktop desktop({ .email = QStringLiteral("suoni@example.com"),
        .sound = true,
        .speechReply = SignedInDesktop::speechSaying(QStringLiteral("ciao mondo")),
        .programs = { QStringLiteral("ffmpeg") } });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    XvfbSession& session = desktop.session();
    PulseServer& pulse = desktop.pulse();

    // A window in front that would receive whatever the program types.
    QString error;
    const auto front = LinuxFacilities::makeX11FrontmostApplication(session.displayName(), &error);
    ASSERT_TRUE(front) << error.toStdString();
    const QString received = testHome() + QStringLiteral("/sound-selftest-received.txt");
    QFile::remove(received);
    const auto receiver = startTextReceiver(session, *front, received, QStringLiteral("QvReceiver"));
    ASSERT_TRUE(receiver) << "the receiving window never became the active one";
    // Something to hear in the microphone, so the real dictation has text.
    const QString tone = testHome() + QStringLiteral("/sound-selftest-speech.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 60.0, 0.5));
    const auto player = pulse.play(tone);
    ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";

    QProcessEnvironment env = desktop.environment();
    env.insert(QStringLiteral("QUENVALE_SOUND_SELFTEST"), QStringLiteral("1"));
    ASSERT_TRUE(desktop.launch(env, {})) << desktop.error().toStdString();
    RunningProgram& program = desktop.program();

    // The launch may have raised a window of the program: the receiver is in front again well before the
    // scenarios' real dictation (about 9 s after the run starts).
    ASSERT_TRUE(waitFor([&] { return mark.since().contains(QStringLiteral("SUONI SELFTEST: avvio")); }))
        << mark.since().toStdString();
    ASSERT_TRUE(waitUntilActive(session, *front, receiver->pid()));
    const QDeadlineTimer deadline(std::chrono::seconds(120));
    while (!mark.since().contains(QStringLiteral("SUONI SELFTEST: fine")) && !deadline.hasExpired()
        && program.process.state() == QProcess::Running)
        program.process.waitForFinished(200);
    const QString log = mark.since();
    ASSERT_TRUE(log.contains(QStringLiteral("SUONI SELFTEST: fine"))) << log.toStdString();
    EXPECT_EQ(mark.linesWith(QStringLiteral("SUONI SELFTEST: avvio (bareOption=true, suoni=true)")).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("SUONI SELFTEST: fine — TUTTO PASS")))
        << mark.linesWith(QStringLiteral("SUONI SELFTEST")).join(u'\n').toStdString();
    EXPECT_EQ(mark.linesWith(QStringLiteral("— PASS")).size(), 9);
    // The real dictation ran to its delivery, and its text was held back: the window got nothing.
    EXPECT_TRUE(log.contains(QStringLiteral("testi trattenuti, nessuno scritto nell'applicazione in primo piano")))
        << log.toStdString();
    EXPECT_FALSE(readText(received).contains(QStringLiteral("ciao"), Qt::CaseInsensitive))
        << readText(received).toStdString();
    // The program goes on, with dictation switched back on.
    EXPECT_EQ(program.process.state(), QProcess::Running);
    EXPECT_TRUE(log.contains(QStringLiteral("Quenvale riattivato dall'interruttore globale")));
    program.stop();
}

} // namespace
