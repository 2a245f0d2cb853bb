// The program as it starts on a desktop whose sound output was left muted by a run that ended in the middle of a
// dictation (the state it saved says which output it muted and whether the user had muted it already): the launch
// unmutes the output the program muted, leaves one the user muted alone, and keeps the saved state until a launch
// reaches the sound server.
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/PulseServer.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

// A namespace of its own: the file shares a unity build with the other program tests.
namespace muted_output {

// Where the program keeps what a dictation muted.
QString savedState()
{
    return applicationSupportDirectory() + QStringLiteral("/muted-output.json");
}

QByteArray stateOf(const QString& output, bool wasMuted)
{
    return QStringLiteral(R"({"output":"%1","wasMuted":%2})")
        .arg(output, wasMuted ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// The sink's mute switch as the sound server reports it; none when pactl cannot say.
std::optional<bool> isMuted(const PulseServer& pulse, const QString& sink)
{
    const auto answer = pulse.pactl({ QStringLiteral("get-sink-mute"), sink });
    if (!answer)
        return std::nullopt;
    const QString said = answer->trimmed();
    if (said == QStringLiteral("Mute: yes"))
        return true;
    if (said == QStringLiteral("Mute: no"))
        return false;
    return std::nullopt;
}

bool mute(const PulseServer& pulse, const QString& sink)
{
    return pulse.pactl({ QStringLiteral("set-sink-mute"), sink, QStringLiteral("1") }).has_value()
        && isMuted(pulse, sink) == true;
}

// Each launch finds "speakers" muted and the state a crash left; the program is stopped between launches.
TEST(MutedOutputProgram, theLaunchUnmutesOnlyTheOutputTheProgramItselfMuted)
{
    SignedInDesktop desktop({ .backend = false, .sound = true });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    PulseServer& pulse = desktop.pulse();
    const QString speakers = QStringLiteral("speakers");
    const struct {
        const char* name;
        bool userHadMutedIt;
        bool mutedAfterLaunch;
    } launches[] = {
        { "muted by the dictation: unmuted", false, false },
        { "muted by the user before the dictation: stays muted", true, true },
    };
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.name);
        ASSERT_TRUE(mute(pulse, speakers));
        ASSERT_TRUE(writeFileAtomically(savedState(), stateOf(speakers, launch.userHadMutedIt)));
        ASSERT_TRUE(desktop.launch()) << desktop.error().toStdString();
        EXPECT_TRUE(waitFor([&] { return isMuted(pulse, speakers) == launch.mutedAfterLaunch; }))
            << "speakers muted: " << (isMuted(pulse, speakers) == true);
        EXPECT_TRUE(waitFor([] { return !QFileInfo::exists(savedState()); })) << "the saved state is still there";
        desktop.program().stop();
    }
}

// A launch that cannot reach the sound server keeps the saved state and says so; the next one, on the server,
// unmutes the output and drops it.
TEST(MutedOutputProgram, aLaunchWithoutTheSoundServerLeavesTheUnmutingToTheNextOne)
{
    SignedInDesktop desktop({ .backend = false, .sound = true });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    PulseServer& pulse = desktop.pulse();
    const QString speakers = QStringLiteral("speakers");
    ASSERT_TRUE(mute(pulse, speakers));
    ASSERT_TRUE(writeFileAtomically(savedState(), stateOf(speakers, false)));

    QProcessEnvironment away = desktop.environment();
    const QString nowhere = QStringLiteral("unix:") + testHome() + QStringLiteral("/no-sound-server");
    away.insert(QStringLiteral("PULSE_SERVER"), nowhere);
    const LogMark mark;
    ASSERT_TRUE(desktop.launch(away)) << desktop.error().toStdString();
    EXPECT_TRUE(mark.waitFor(QStringLiteral("stato tenuto per il prossimo avvio"))) << mark.since().toStdString();
    EXPECT_TRUE(QFileInfo::exists(savedState()));
    EXPECT_EQ(isMuted(pulse, speakers), true);
    desktop.program().stop();

    ASSERT_TRUE(desktop.launch()) << desktop.error().toStdString();
    EXPECT_TRUE(waitFor([&] { return isMuted(pulse, speakers) == false; })) << "the speakers stay muted";
    EXPECT_TRUE(waitFor([] { return !QFileInfo::exists(savedState()); })) << "the saved state is still there";
}

} // namespace muted_output
