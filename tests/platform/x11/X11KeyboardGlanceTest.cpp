// The keyboard as the typer sees it before a burst, asked for in one go: each answer is the one Xlib's own question
// gets, whatever the keys, the focus and the locks are.
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11KeyboardGlance.h"
#include "support/XDisplayControl.h"
#include "support/XvfbSession.h"

// GoogleTest before Xlib, whose macros (None) it would otherwise read.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <atomic>

namespace {
class X11KeyboardGlanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
        display = X11EventLoop::openDisplay(xvfb.displayName(), nullptr);
        ASSERT_NE(display, nullptr);
        X11EventLoop::watchConnection(display, &lost);
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        ASSERT_TRUE(XkbQueryExtension(display, &opcode, &event, &error, &major, &minor));
    }

    void TearDown() override
    {
        if (display && !lost)
            XCloseDisplay(display);
    }

    XvfbSession xvfb;
    Display* display = nullptr;
    std::atomic<bool> lost = false;
};

TEST_F(X11KeyboardGlanceTest, AnswersAsXlibsOwnQuestionsDo)
{
    XDisplayControl user(xvfb.displayName());
    ASSERT_TRUE(user.isOpen());
    const Window root = DefaultRootWindow(display);
    struct Row {
        const char* name;
        const char* held; // a key the user holds down meanwhile; none when null
        Window focus;
        bool capsLock;
    };
    const Row rows[] = {
        { "nothing held, no focus, nothing locked", nullptr, None, false },
        { "a key held, the focus on the pointer's window, Caps Lock on", "F12", PointerRoot, true },
        { "a modifier held, the focus on the root", "Alt_L", root, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.held) {
            ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keydown"), QString::fromLatin1(row.held) }));
        }
        user.focus(row.focus);
        user.setCapsLock(row.capsLock);
        // Under a grab, as the typer asks: no other client (the window manager) changes anything in between.
        XGrabServer(display);
        const auto glance = X11KeyboardGlance::take(display, true);
        std::array<char, 32> keys {};
        XQueryKeymap(display, keys.data());
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        XkbStateRec state {};
        const Status read = XkbGetState(display, XkbUseCoreKbd, &state);
        XUngrabServer(display);
        XSync(display, False);
        ASSERT_EQ(read, Success);
        if (row.held) {
            ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keyup"), QString::fromLatin1(row.held) }));
        }
        // The state is the row's, as Xlib sees it ...
        EXPECT_EQ((keys != std::array<char, 32> {}), row.held != nullptr);
        EXPECT_EQ(focus, row.focus);
        EXPECT_EQ((state.locked_mods & LockMask) != 0, row.capsLock);
        // ... and the glance saw the same.
        ASSERT_TRUE(glance);
        EXPECT_EQ(glance->keysDown, keys);
        EXPECT_EQ(glance->focus, focus);
        ASSERT_TRUE(glance->locks);
        EXPECT_EQ(glance->locks->group, state.locked_group);
        EXPECT_EQ(glance->locks->mods, state.locked_mods);
    }
    EXPECT_EQ(X11EventLoop::takeLastError(), 0);
}

TEST_F(X11KeyboardGlanceTest, AsksForNoLocksUnlessTold)
{
    const auto glance = X11KeyboardGlance::take(display, false);
    ASSERT_TRUE(glance);
    EXPECT_FALSE(glance->locks);
}

// The typer takes an error of a key it sent before the glance as the failure of the burst: the error reaches Xlib's
// handler by the time the glance returns, as it would in a wait of Xlib's own.
TEST_F(X11KeyboardGlanceTest, AnErrorOfARequestSentBeforeReachesTheHandler)
{
    X11EventLoop::takeLastError();
    XTestFakeKeyEvent(display, 0, True, CurrentTime); // keycode 0 is outside every keyboard's range
    ASSERT_TRUE(X11KeyboardGlance::take(display, true));
    EXPECT_NE(X11EventLoop::takeLastError(), 0);
}

TEST_F(X11KeyboardGlanceTest, AServerThatWentAwayGivesNoneAndMarksTheConnectionLost)
{
    xvfb.stop();
    EXPECT_FALSE(X11KeyboardGlance::take(display, true));
    EXPECT_TRUE(lost);
}
} // namespace
