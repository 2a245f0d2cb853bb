#include "overlay/AgentKeyTap.h"
#include "platform/ChildProcess.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyTap.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11KeyTap.h"
#include "platform/SyntheticInput.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "XDesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {
// Sends keys with xdotool while this thread keeps the event loop turning for the handler; true when
// xdotool succeeded.
bool pressKeys(const QStringList& arguments)
{
    QProcess keys;
    keys.setProgram(QStringLiteral("env"));
    keys.setArguments(
        QStringList { QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"), QStringLiteral("xdotool") }
        + arguments);
    keys.start();
    const QDeadlineTimer deadline(peerDeadline);
    while (keys.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        keys.waitForFinished(5);
    }
    return keys.exitStatus() == QProcess::NormalExit && keys.exitCode() == 0;
}

// What the terminal received, once it ends with the marker (or after the peers' bound).
QByteArray received(const QString& output, char marker)
{
    auto typed = [&] {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QDeadlineTimer deadline(peerDeadline);
    while (!typed().endsWith(marker) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(10ms);
    }
    return typed();
}

// The card's keys in a case: each offered key is noted, and used when the case's rule says so.
struct CaseKeys final : AgentCardKeys {
    std::function<bool(quint64)> uses = [](quint64) { return false; };
    QList<quint64> offered;
    bool keyPressed(quint64 code) override
    {
        offered << code;
        return uses(code);
    }
};

class KeyTapDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : { "Xvfb", "openbox", "xterm", "xdotool" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for this test";
        desktop = std::make_unique<XDesktop>();
        output = testHome() + QStringLiteral("/typed-%1.bin").arg(++counter);
        ASSERT_FALSE(desktop->startTerminal(output).isEmpty()) << "the xterm did not start";
    }
    // Installs the X11 filter with a handler that records each offered key and answers used.
    void startTap(bool used) { startTapOn(tap, used); }
    void startTapOn(AgentKeyTap& on, bool used)
    {
        keys.uses = [used](quint64) { return used; };
        on.start();
        ASSERT_TRUE(on.isInstalled());
    }
    static inline int counter = 0;
    std::unique_ptr<XDesktop> desktop;
    QString output;
    // The handler answers on this thread, which a loaded machine can keep off a processor for a while:
    // these cases are about what an answer does, not about how soon it comes.
    std::shared_ptr<KeyTap> x11 = makeX11KeyTap(peerDeadline);
    CaseKeys keys;
    AgentKeyTap tap { keys, x11 };
    QList<quint64>& offered = keys.offered;
};
} // namespace

TEST(AgentKeyTapX11Test, OffersFourKeysWithoutCommandModifiers)
{
    struct Row {
        const char* name;
        quint64 code;
        quint64 flags;
        bool synthetic;
        bool offered;
    };
    const Row rows[] = {
        { "return", 36, 0, false, true },
        { "shift return", 36, 0x20000, false, true },
        { "command return", 36, 0x100000, false, false },
        { "option down", 125, 0x80000, false, false },
        { "control up", 126, 0x40000, false, false },
        { "keypad enter", 76, 0, false, true },
        { "escape", 53, 0, false, false },
        { "letter", 0, 0, false, false },
        { "own typed return", 36, 0, true, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AgentKeyTap::isOffered(row.code, row.flags, row.synthetic), row.offered);
    }
    CaseKeys keys;
    AgentKeyTap tap { keys, KeyTap::makeNull() };
    EXPECT_FALSE(tap.handleKey(36, 0)); // keys that use nothing decline
    keys.uses = [](quint64) { return true; };
    EXPECT_TRUE(tap.handleKey(36, 0));
    EXPECT_FALSE(tap.handleKey(36, 0x100000));
    EXPECT_EQ(keys.offered, QList<quint64>({ 36, 36 })) << "a key with Command reached the card";
}

TEST(AgentKeyTapX11Test, SwallowsUsedKeysAndReplaysTheRest)
{
    for (const char* program : { "Xvfb", "openbox", "xterm", "xdotool" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for this test";
    XDesktop desktop;
    ASSERT_TRUE(desktop.isRunning()) << desktop.error().toStdString();
    const QString output = testHome() + QStringLiteral("/typed.bin");
    ASSERT_FALSE(desktop.startTerminal(output).isEmpty()) << "the xterm did not start";

    CaseKeys card;
    card.uses = [](quint64 code) { return code == 36 || code == 126; }; // the card uses Return and Up
    AgentKeyTap tap { card, makeX11KeyTap(peerDeadline) };
    QList<quint64>& offered = card.offered;
    tap.start();
    tap.start();
    ASSERT_TRUE(tap.isInstalled());

    // Keys go through xdotool while this thread keeps the event loop turning for the handler.
    QProcess keys;
    keys.setProgram(QStringLiteral("env"));
    keys.setArguments({ QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"), QStringLiteral("xdotool"),
        QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("a"),
        QStringLiteral("Return"), QStringLiteral("b"), QStringLiteral("Up"), QStringLiteral("c"),
        QStringLiteral("KP_Enter"), QStringLiteral("ctrl+Return"), QStringLiteral("Down"),
        QStringLiteral("shift+Return"), QStringLiteral("Escape"), QStringLiteral("d") });
    keys.start();
    waitFor(
        [&] {
            keys.waitForFinished(5);
            return keys.state() == QProcess::NotRunning;
        },
        int(peerDeadline.count()));
    ASSERT_EQ(keys.exitCode(), 0);
    auto typed = [&] {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    waitFor([&] { return typed().endsWith('d'); });
    tap.stop();
    EXPECT_FALSE(tap.isInstalled());

    // Return, Up and shift+Return were used and swallowed; keypad Enter and Down were declined and
    // reached the terminal; ctrl+Return was never offered.
    EXPECT_EQ(offered, (QList<quint64> { 36, 126, 76, 125, 36 }));
    const QByteArray bytes = typed();
    EXPECT_TRUE(bytes.startsWith("abc")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("\033[A") || bytes.contains("\033OA")) << "Up leaked";
    EXPECT_TRUE(bytes.contains("\033[B") || bytes.contains("\033OB")) << "Down was not replayed";
    EXPECT_EQ(bytes.count('\r'), 2) << "keypad Enter and ctrl+Return reach the terminal";
    EXPECT_TRUE(bytes.endsWith("\033d"));
}

TEST_F(KeyTapDesktopTest, KeysPressedWhileASwallowedKeyIsHeldReachTheTerminal)
{
    startTap(true);
    ASSERT_TRUE(pressKeys({ QStringLiteral("keydown"), QStringLiteral("Return"), QStringLiteral("key"),
        QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("x"), QStringLiteral("y"),
        QStringLiteral("keyup"), QStringLiteral("Return"), QStringLiteral("key"), QStringLiteral("z") }));
    const QByteArray bytes = received(output, 'z');
    tap.stop();
    // A loaded machine can hold Return past the server's auto-repeat delay: its repeats are Return too.
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered, QList<quint64>(offered.size(), 36));
    EXPECT_EQ(bytes, "xyz") << "Return is swallowed; what was typed while it was held is not";
}

TEST_F(KeyTapDesktopTest, TheProgramsOwnTypingIsNeverOffered)
{
    startTap(true);
    {
        SyntheticInput::PostingScope typing;
        ASSERT_TRUE(pressKeys({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"),
            QStringLiteral("o"), QStringLiteral("Return"), QStringLiteral("k") }));
        received(output, 'k');
    }
    const QByteArray bytes = received(output, 'k');
    tap.stop();
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(bytes, "o\rk");
}

// A handler that does not answer in time declines: the key reaches the terminal and the keyboard is not
// held. The main thread turns no events while the key goes in, so the handler cannot answer at all.
TEST_F(KeyTapDesktopTest, AHandlerThatDoesNotAnswerInTimeLetsTheKeyThrough)
{
    AgentKeyTap production { keys, makeX11KeyTap() };
    const LogMark mark;
    startTapOn(production, true);
    const CommandResult typed = desktop->xdotool({ QStringLiteral("key"), QStringLiteral("Return"),
        QStringLiteral("key"), QStringLiteral("z") });
    ASSERT_TRUE(typed.succeeded());
    auto bytes = [&] {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QDeadlineTimer deadline(peerDeadline);
    while (!bytes().endsWith('z') && !deadline.hasExpired())
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(bytes(), "\rz");
    EXPECT_TRUE(offered.isEmpty()) << "the handler ran while the key was waiting";
    EXPECT_FALSE(mark.linesWith(QStringLiteral("il gestore non ha risposto in tempo")).isEmpty());
    // The late question reaches the main thread now: the key already went to the terminal, so the
    // handler must not act on it as well.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(offered.isEmpty()) << "a key passed through was also handed to the card";
    production.stop();
}

TEST_F(KeyTapDesktopTest, AKeyHeldByAnotherClientIsSeenAsTakenAndHotKeysStillSeeConflicts)
{
    startTap(false);

    // A second filter is another client: the keys are already grabbed.
    const auto second = makeX11KeyTap();
    EXPECT_FALSE(second->install([](quint16, quint64) { return false; }));
    EXPECT_FALSE(second->isInstalled());

    // The program's hot keys still learn that a shortcut is held elsewhere (plain Return is the tap's).
    QString error;
    const auto hotKeys = LinuxFacilities::makeX11GlobalHotKeys(QString(), &error);
    ASSERT_TRUE(hotKeys) << error.toStdString();
    EXPECT_EQ(hotKeys->registerHotKey(7, 36, 0), GlobalHotKeys::RegisterResult::conflict);
    tap.stop();
    EXPECT_EQ(hotKeys->registerHotKey(7, 36, 0), GlobalHotKeys::RegisterResult::registered);
    hotKeys->unregisterHotKey(7);
}
