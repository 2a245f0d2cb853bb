#include "core/SettingsKeys.h"
#include "core/AppFolders.h"
#include "engines/ModelCatalog.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/ServerPort.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/TinyModels.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool waitLong(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(peerDeadline);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The process a server's spawn line in the log names.
std::optional<pid_t> spawnedPid(const QString& log, const QString& server)
{
    const auto match = QRegularExpression(server + QStringLiteral(" spawn pid=(\\d+)")).match(log);
    return match.hasMatch() ? std::optional<pid_t>(match.captured(1).toInt()) : std::nullopt;
}

// The program's resources as shipped, with the real servers in bin/ and the tiny speech model as its
// bundled model.
// The server of that process answers its health check: its model is loaded.
bool serverReady(pid_t pid)
{
    const quint16 port = commandLinePortOf(pid);
    if (port == 0)
        return false;
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port));
    return HttpClient::perform(request).response.status == 200;
}

QString shippedResources(QString* failure)
{
    const QString folder = testHome() + QStringLiteral("/real-resources");
    QDir().mkpath(folder + QStringLiteral("/bin"));
    const QString source = qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/resources");
    for (const QString& entry : QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QStringLiteral("bin"))
            QFile::link(source + QLatin1Char('/') + entry, folder + QLatin1Char('/') + entry);
    for (const QString& server : { QStringLiteral("whisper-server"), QStringLiteral("llama-server") })
        QFile::link(realServerBin() + QLatin1Char('/') + server, folder + QStringLiteral("/bin/") + server);
    if (!writeTinySpeechModel(folder + QStringLiteral("/ggml-model.bin"), failure))
        return {};
    return folder;
}

// A whisper-server left behind by a run that crashed: adopted by init, still listening.
pid_t leftBehindServer(const QString& resources)
{
    const QString pidFile = testHome() + QStringLiteral("/orphan.pid");
    QFile::remove(pidFile);
    QProcess::execute(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("\"$0\" -m \"$1\" --host 127.0.0.1 --port \"$2\" >/dev/null 2>&1 & echo $! > \"$3\""),
            resources + QStringLiteral("/bin/whisper-server"), resources + QStringLiteral("/ggml-model.bin"),
            QString::number(freeLoopbackPort()), pidFile });
    QFile file(pidFile);
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

// A new user's first dictation with the servers scripts/setup built: the program starts the real
// whisper-server and llama-server with its own command lines; a sentence longer than the server's
// segments reaches a real window whole; the cleanup's exchange with the real llama-server is answered;
// both servers stop when the program quits, and a server a crashed run left behind is stopped at the
// next launch.
TEST(RealServersProgram, ADictationThroughTheRealServersTypesTheWholeSentence)
{
    const QString missing = missingRealServers();
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    // Past the onboarding; the models the real servers load are put in place below.
    SignedInDesktop desktop({ .email = QStringLiteral("server.veri@example.com"),
        .user = SignedInDesktop::User::pastOnboarding,
        // The light cleanup on this machine, not the account's cloud one.
        .settings = { { SettingsKeys::cleanupTier, QStringLiteral("light") }, { SettingsKeys::cleanupCloud, false } },
        .sound = true,
        .programs = { QStringLiteral("ffmpeg") } });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    XvfbSession& session = desktop.session();
    PulseServer& pulse = desktop.pulse();
    const QString tone = testHome() + QStringLiteral("/real-speech.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 8.0, 0.5));
    QString error;
    const auto front = LinuxFacilities::makeX11FrontmostApplication(session.displayName(), &error);
    ASSERT_TRUE(front) << error.toStdString();

    const QString resources = shippedResources(&error);
    ASSERT_FALSE(resources.isEmpty()) << error.toStdString();
    // The light cleanup model, where the catalogue expects it and of its size.
    const ModelCatalog::Entry& cleanup = ModelCatalog::cleanupModel(QStringLiteral("light"));
    QDir().mkpath(modelsDirectory(UserDefaults::standard()));
    ASSERT_TRUE(
        writeTinyLanguageModel(modelsDirectory(UserDefaults::standard()) + QLatin1Char('/') + cleanup.fileName, cleanup.expectedSize, &error))
        << error.toStdString();

    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("QUENVALE_RESOURCES"), resources);

    const pid_t orphan = leftBehindServer(resources);
    ASSERT_GT(orphan, 0);
    const LogMark mark;
    const QString received = testHome() + QStringLiteral("/real-received.txt");
    QFile::remove(received);
    std::optional<pid_t> whisper;
    std::optional<pid_t> llama;
    {
        ASSERT_TRUE(desktop.launch(environment, {})) << desktop.error().toStdString();
        RunningProgram& program = desktop.program();
        EXPECT_TRUE(mark.waitFor(QStringLiteral("server orfano terminato: whisper-server pid %1").arg(orphan)))
            << mark.since().toStdString();
        EXPECT_TRUE(waitLong([&] { return processGone(orphan); })) << "the left-behind server still runs";
        ASSERT_TRUE(waitLong([&] {
            whisper = spawnedPid(mark.since(), QStringLiteral("whisper-server"));
            llama = spawnedPid(mark.since(), QStringLiteral("llama-server"));
            return whisper && llama;
        })) << mark.since().toStdString();

        // A dictation before the language model has loaded is typed as recognised, without its cleanup.
        ASSERT_TRUE(waitLong([&] { return serverReady(*llama); })) << "the language model server never loaded";
        const auto receiver = startTextReceiver(session, *front, received, QStringLiteral("QvReceiver"));
        ASSERT_TRUE(receiver) << "the receiving window never became the active one";
        const auto player = pulse.play(tone);
        ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
        ASSERT_TRUE(session.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
        EXPECT_TRUE(mark.waitFor(QStringLiteral("PTT start"))) << mark.since().toStdString();
        pump(2500);
        ASSERT_TRUE(session.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }));
        EXPECT_TRUE(mark.waitFor(QStringLiteral("iniezione completata"))) << mark.since().toStdString();
        // The real speech server's text reached the pipeline whole.
        EXPECT_TRUE(mark.since().contains(QStringLiteral("trascrizione: %1 caratteri").arg(tinyModelSentence.size())))
            << mark.since().toStdString();
        // The cleanup went through the real llama-server and its answer was taken: neither refused nor retried.
        EXPECT_FALSE(mark.since().contains(QStringLiteral("uso il grezzo"))) << mark.since().toStdString();
        EXPECT_FALSE(mark.since().contains(QStringLiteral("guardrail verbatim"))) << mark.since().toStdString();
        // Whole, no word cut, with the comma only the cleanup adds; the window is no editor or chat the program
        // knows, so the final text leaves out the closing period, as for any dictation into it.
        const QString expected = tinyCleanedSentence.chopped(1);
        EXPECT_TRUE(waitLong([&] { return readText(received) == expected; }))
            << "received: " << readText(received).toStdString() << "\n"
            << mark.since().toStdString();
        // The same servers served the dictation: none was started again.
        EXPECT_EQ(spawnedPid(mark.since(), QStringLiteral("whisper-server")), whisper);
        program.stop();
    }
    EXPECT_TRUE(waitLong([&] { return processGone(*whisper) && processGone(*llama); }))
        << "a server outlived the program";
}

} // namespace
