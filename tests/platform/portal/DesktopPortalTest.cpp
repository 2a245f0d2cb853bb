// Typing through the desktop portal's remote desktop session and the dictation key through its global shortcuts,
// against a portal of the test's own on a private session bus: what arrives, what the user is asked, and what
// happens when the user refuses or the portal goes away.
#include "platform/GlobalHotKeys.h"
#include "platform/KeyboardFocus.h"
#include "platform/SyntheticTyper.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/DesktopTestHelpers.h"
#include "support/PortalStandIn.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QUuid>

#include <future>
#include <mutex>

#include <gtest/gtest.h>

namespace {
// Alt+Space as the defaults keep it: the macOS key code of Space and the Carbon mask of Option.
constexpr quint32 kSpace = 49;
constexpr quint32 kOption = 0x800;

class DesktopPortal : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveProgram(QStringLiteral("dbus-daemon"))) << "dbus-daemon is needed (scripts/setup installs it)";
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        portal = std::make_unique<PortalStandIn>(bus.address());
        ASSERT_TRUE(portal->isRunning()) << portal->error().toStdString();
        client = QDBusConnection::connectToBus(bus.address(), m_clientName);
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override
    {
        client = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_clientName);
    }

    // Where the settings keep the token between starts.
    class KeptToken final : public StoredToken {
    public:
        QString read() const override
        {
            std::lock_guard lock(m_mutex);
            return m_token;
        }
        void write(const QString& token) override
        {
            std::lock_guard lock(m_mutex);
            m_token = token;
        }

    private:
        mutable std::mutex m_mutex;
        QString m_token;
    };
    // The settings' key, as the program keeps it between starts.
    std::shared_ptr<StoredToken> token() { return m_kept; }
    QString storedToken() { return m_kept->read(); }

    std::shared_ptr<SyntheticTyper> typer(std::shared_ptr<KeyboardFocus> focus = KeyboardFocus::makeNull())
    {
        QString error;
        auto made = LinuxFacilities::makePortalRemoteDesktopTyper(client, token(), std::move(focus), &error);
        EXPECT_TRUE(made) << error.toStdString();
        return made;
    }

    // Types on a thread of its own, as the program does, while this one answers for the portal.
    SyntheticTyper::Result type(SyntheticTyper& typer, const QString& text, bool shiftReturn = false)
    {
        auto typing = std::async(std::launch::async, [&] {
            return typer.typeText(text, SyntheticTyper::Options { shiftReturn, std::chrono::microseconds(0) });
        });
        EXPECT_TRUE(waitFor([&] { return typing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
            << "the typing did not end";
        return typing.get();
    }

    PrivateSessionBus bus;
    std::unique_ptr<PortalStandIn> portal;
    QDBusConnection client { QString() };

private:
    const QString m_clientName = QStringLiteral("portal-client-") + QUuid::createUuid().toString(QUuid::Id128);
    std::shared_ptr<KeptToken> m_kept = std::make_shared<KeptToken>();
};

TEST_F(DesktopPortal, everyGraphemeArrivesAsTheKeysymsOfItsCharactersAndTheUserIsAskedOnce)
{
    const auto t = typer();
    ASSERT_TRUE(t);
    const struct {
        const char* name;
        QString text;
        bool shiftReturn;
        QString received;
    } cases[] = {
        { "Latin with accents", QStringLiteral("Perché già, señor"), false, QStringLiteral("Perché già, señor") },
        { "Greek and Cyrillic", QStringLiteral("Ζεύς пишет"), false, QStringLiteral("Ζεύς пишет") },
        { "CJK", QStringLiteral("你好世界"), false, QStringLiteral("你好世界") },
        { "emoji with a skin tone and a family", QStringLiteral("👍🏽 👨‍👩‍👧"), false,
            QStringLiteral("👍🏽 👨‍👩‍👧") },
        { "a combining accent", QStringLiteral("e\u0301"), false, QStringLiteral("e\u0301") },
        { "lines and a tab", QStringLiteral("a\nb\tc"), false, QStringLiteral("a\nb\tc") },
        { "lines as Shift+Return", QStringLiteral("a\nb"), true, QStringLiteral("a⇧\nb") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = portal->typed().size();
        const auto result = type(*t, c.text, c.shiftReturn);
        EXPECT_TRUE(result.complete()) << result.error.toStdString();
        EXPECT_EQ(result.graphemesSent, result.graphemesTotal);
        EXPECT_EQ(portal->typed().mid(before).toStdString(), c.received.toStdString());
    }
    EXPECT_EQ(portal->typingAsks(), 1);
    EXPECT_FALSE(storedToken().isEmpty()) << "the portal's restore token is kept";
}

// The desktop moves the focus to another window while a grapheme's keys are on their way: the portal says nothing of
// where they went, so that grapheme is not counted (it goes to the clipboard with the rest) and the typing stops there.
TEST_F(DesktopPortal, aGraphemeDuringWhichTheFocusMovedIsNotCounted)
{
    // The desktop tells the focus on another window once the third grapheme's keys (a press and a release each) came.
    class MovingFocus final : public KeyboardFocus {
    public:
        explicit MovingFocus(PortalStandIn& portal)
            : m_portal(portal)
        {
        }
        std::optional<Holder> holder() override
        {
            return Holder { Holder::Kind::application, m_portal.keyEvents() >= 6 ? 2u : 1u };
        }

    private:
        PortalStandIn& m_portal;
    };
    const auto t = typer(std::make_shared<MovingFocus>(*portal));
    ASSERT_TRUE(t);
    const auto result = type(*t, QStringLiteral("abcdef"));
    EXPECT_EQ(result.stop, SyntheticTyper::Stop::focusMoved) << result.error.toStdString();
    EXPECT_EQ(result.graphemesSent, 2) << "the grapheme typed during the move was counted";
    EXPECT_EQ(portal->typed(), QStringLiteral("abc")) << "the typing went on after the move";
}

TEST_F(DesktopPortal, aRefusalIsAClearFailureThatTypesNothing)
{
    const struct {
        const char* name;
        uint response;
        const char* says;
    } cases[] = {
        { "the user cancels", 1, "permesso negato" },
        { "the desktop fails", 2, "rifiutato" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        portal->setStartResponse(c.response);
        const int asks = portal->typingAsks();
        const auto t = typer();
        ASSERT_TRUE(t);
        const auto result = type(*t, QStringLiteral("ciao"));
        EXPECT_EQ(result.graphemesSent, 0);
        EXPECT_EQ(result.graphemesTotal, 4);
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.says))) << result.error.toStdString();
        EXPECT_GT(portal->typingAsks(), asks);
        EXPECT_EQ(portal->keyEvents(), 0);
        EXPECT_TRUE(storedToken().isEmpty());
    }
}

TEST_F(DesktopPortal, aPortalThatLeavesMidSessionEndsTheTypingWithAClearFailure)
{
    const auto t = typer();
    ASSERT_TRUE(t);
    ASSERT_TRUE(type(*t, QStringLiteral("uno")).complete());
    portal->leave();
    ASSERT_TRUE(waitFor([&] { return !bus.hasOwner(QStringLiteral("org.freedesktop.portal.Desktop")); }));
    for (const char* attempt : { "the first text after it left", "a later one" }) {
        SCOPED_TRACE(attempt);
        const auto result = type(*t, QStringLiteral("due"));
        EXPECT_EQ(result.graphemesSent, 0);
        EXPECT_TRUE(result.error.contains(QStringLiteral("non c'è più"))) << result.error.toStdString();
    }
    EXPECT_EQ(portal->typed(), QStringLiteral("uno"));
}

TEST_F(DesktopPortal, aLaterStartTypesWithTheRestoreTokenWithoutAskingAgain)
{
    QStringList tokens;
    for (const char* start : { "first start", "second start", "third start" }) {
        SCOPED_TRACE(start);
        const auto t = typer();
        ASSERT_TRUE(t);
        EXPECT_TRUE(type(*t, QStringLiteral("ok")).complete());
        tokens << storedToken();
    }
    EXPECT_EQ(portal->typingAsks(), 1) << "asked once, at the first start";
    // Each token stands for one start: each start keeps the one it was handed.
    EXPECT_EQ(tokens.size(), 3);
    EXPECT_NE(tokens[0], tokens[1]);
    EXPECT_NE(tokens[1], tokens[2]);
    EXPECT_EQ(portal->typed(), QStringLiteral("okokok"));
}

TEST_F(DesktopPortal, theDesktopsShortcutPressAndReleaseAreTheKeysDownAndUp)
{
    QStringList transcript;
    const auto start = [&] {
        QString error;
        auto keys = LinuxFacilities::makePortalGlobalShortcuts(client, &error);
        EXPECT_TRUE(keys) << error.toStdString();
        if (!keys)
            return keys;
        QObject::connect(
            keys.get(), &GlobalHotKeys::pressed, [&](quint32 id) { transcript << QStringLiteral("↓%1").arg(id); });
        QObject::connect(
            keys.get(), &GlobalHotKeys::released, [&](quint32 id) { transcript << QStringLiteral("↑%1").arg(id); });
        EXPECT_EQ(keys->registerHotKey(1, kSpace, kOption), GlobalHotKeys::RegisterResult::registered);
        return keys;
    };
    const QMap<QString, QString> bound { { QStringLiteral("quenvale-1"), QStringLiteral("ALT+space") } };
    {
        const auto keys = start();
        ASSERT_TRUE(keys);
        ASSERT_TRUE(waitFor([&] { return portal->boundShortcuts() == bound; }));
        // The desktop repeats the press while the key is held: one press, then one release; another program's
        // shortcut is not ours. A second hold, after them, shows nothing else came between.
        for (const char* signal : { "down", "down", "up", "other", "down", "up" }) {
            if (QByteArray(signal) == "down")
                portal->activate(QStringLiteral("quenvale-1"));
            else if (QByteArray(signal) == "up")
                portal->deactivate(QStringLiteral("quenvale-1"));
            else
                portal->activate(QStringLiteral("another-program"));
        }
        ASSERT_TRUE(waitFor([&] { return transcript.size() >= 4; })) << transcript.join(u' ').toStdString();
        EXPECT_EQ(transcript,
            (QStringList { QStringLiteral("↓1"), QStringLiteral("↑1"), QStringLiteral("↓1"), QStringLiteral("↑1") }));
        EXPECT_EQ(portal->shortcutAsks(), 1);
    }
    transcript.clear();
    // A later start finds the shortcut bound: nothing to ask.
    const auto keys = start();
    ASSERT_TRUE(keys);
    ASSERT_TRUE(waitFor([&] { return portal->shortcutLists() == 2; }));
    portal->activate(QStringLiteral("quenvale-1"));
    ASSERT_TRUE(waitFor([&] { return transcript == QStringList { QStringLiteral("↓1") }; }))
        << transcript.join(u' ').toStdString();
    // A portal that leaves while the key is held lets it go.
    portal->leave();
    ASSERT_TRUE(waitFor([&] { return transcript.size() == 2; }));
    EXPECT_EQ(transcript.last(), QStringLiteral("↑1"));
    EXPECT_FALSE(keys->isAvailable());
    EXPECT_EQ(portal->shortcutAsks(), 1) << "the second start asked again";
}
} // namespace
