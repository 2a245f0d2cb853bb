// The keyboard as the typer sees it before a burst, asked for in one go: each answer is the one Xlib's own question
// gets, whatever the keys, the focus and the locks are.
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11KeyboardGlance.h"
#include "support/TestEnvironment.h"
#include "support/XDisplayControl.h"
#include "support/XvfbSession.h"

#include "platform/ChildProcess.h"

// GoogleTest before Xlib, whose macros (None) it would otherwise read.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <vector>

namespace {
// The keycodes down in a keymap as XQueryKeymap gives it: bit k%8 of byte k/8.
std::array<char, 32> keymapOf(const std::vector<int>& codes)
{
    std::array<char, 32> keys {};
    for (const int code : codes)
        keys[size_t(code / 8)] = char(keys[size_t(code / 8)] | (1 << (code % 8)));
    return keys;
}

// The user's keyboard, on a connection of its own: keys held through XTest, groups and modifiers locked and latched
// as the keys and the layout switcher do.
class UserKeyboard final {
public:
    explicit UserKeyboard(const QString& displayName)
        : m_display(XOpenDisplay(displayName.toLocal8Bit().constData()))
    {
    }
    ~UserKeyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    UserKeyboard(const UserKeyboard&) = delete;
    UserKeyboard& operator=(const UserKeyboard&) = delete;

    [[nodiscard]] bool isOpen() const { return m_display != nullptr; }
    void press(const std::vector<int>& codes, bool down)
    {
        for (const int code : codes)
            XTestFakeKeyEvent(m_display, unsigned(code), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void set(int lockedGroup, unsigned lockedMods, unsigned latchedMods)
    {
        XkbLockGroup(m_display, XkbUseCoreKbd, unsigned(lockedGroup));
        XkbLockModifiers(m_display, XkbUseCoreKbd, 0xff, lockedMods);
        XkbLatchModifiers(m_display, XkbUseCoreKbd, 0xff, latchedMods);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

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
    ASSERT_TRUE(haveProgram(QStringLiteral("setxkbmap"))) << "setxkbmap is needed (scripts/setup installs it)";
    // Four groups, so that each can be locked, and the right Alt key shifts the group while it is held.
    ASSERT_TRUE(runCommand(QStringLiteral("setxkbmap"),
        { QStringLiteral("-display"), xvfb.displayName(), QStringLiteral("-layout"), QStringLiteral("us,de,fr,it"),
            QStringLiteral("-option"), QStringLiteral("grp:switch") },
        peerDeadline)
                    .succeeded());
    XDisplayControl user(xvfb.displayName());
    UserKeyboard keyboard(xvfb.displayName());
    ASSERT_TRUE(user.isOpen() && keyboard.isOpen());
    const Window root = DefaultRootWindow(display);
    // A key in every byte of the keymap but the first (no keycode is below 8), each at another bit.
    std::vector<int> walking;
    for (int byte = 1; byte < 32; ++byte)
        walking.push_back(byte * 8 + byte % 8);
    struct Row {
        const char* name;
        std::vector<int> held; // keycodes the user holds down meanwhile
        Window focus;
        int lockedGroup;
        unsigned lockedMods;
        unsigned latchedMods;
        int baseGroup; // as the held keys shift it
    };
    const Row rows[] = {
        { "nothing held, no focus, nothing locked", {}, None, 0, 0, 0, 0 },
        { "a key held, the focus on the pointer's window, Caps Lock on", { 96 }, PointerRoot, 0, LockMask, 0, 0 },
        { "a modifier held, the focus on the root, Num Lock on", { 64 }, root, 0, Mod2Mask, 0, 0 },
        { "the first and the last keycode held", { 8, 255 }, root, 0, 0, 0, 0 },
        { "a key held in every byte, at every bit", walking, root, 0, 0, 0, 0 },
        { "the last group locked", {}, root, 3, 0, 0, 0 },
        { "Shift latched, nothing locked", {}, root, 0, 0, ShiftMask, 0 },
        { "a group and Caps Lock locked, Shift latched, the group key held", { 108 }, root, 2, LockMask, ShiftMask,
            1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        keyboard.press(row.held, true);
        user.focus(row.focus);
        keyboard.set(row.lockedGroup, row.lockedMods, row.latchedMods);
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
        keyboard.press(row.held, false);
        keyboard.set(0, 0, 0);
        ASSERT_EQ(read, Success);
        // The state is the row's, as Xlib sees it ...
        EXPECT_EQ(keys, keymapOf(row.held));
        EXPECT_EQ(focus, row.focus);
        EXPECT_EQ(state.locked_group, row.lockedGroup);
        EXPECT_EQ(state.locked_mods, row.lockedMods);
        EXPECT_EQ(state.latched_mods, row.latchedMods);
        EXPECT_EQ(state.base_group, row.baseGroup);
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

// A question the server refuses is no answer: on a connection that did not set XKB up the server refuses the
// question of the locks. The glance has no locks then, still the keys and the focus, and the refusal is its own, not
// an error of the typer's keys for Xlib's handler.
TEST_F(X11KeyboardGlanceTest, ALockQuestionTheServerRefusesGivesNoLocks)
{
    // Xlib sets XKB up on every connection it opens, unless told not to.
    qputenv("XKB_DISABLE", "1");
    Display* plain = X11EventLoop::openDisplay(xvfb.displayName(), nullptr);
    qunsetenv("XKB_DISABLE");
    ASSERT_NE(plain, nullptr);
    std::atomic<bool> plainLost = false;
    X11EventLoop::watchConnection(plain, &plainLost);
    XDisplayControl user(xvfb.displayName());
    ASSERT_TRUE(user.isOpen());
    X11EventLoop::takeLastError();
    for (const bool withLocks : { true, false }) {
        SCOPED_TRACE(withLocks ? "the locks asked for, and refused" : "the next glance, without them");
        user.focus(withLocks ? PointerRoot : DefaultRootWindow(plain));
        // Under a grab: the window manager moves the focus on its own.
        XGrabServer(plain);
        const auto glance = X11KeyboardGlance::take(plain, withLocks);
        Window focus = None;
        int revert = 0;
        XGetInputFocus(plain, &focus, &revert);
        XUngrabServer(plain);
        XSync(plain, False);
        EXPECT_EQ(X11EventLoop::takeLastError(), 0);
        ASSERT_TRUE(glance);
        EXPECT_FALSE(glance->locks);
        EXPECT_EQ(glance->focus, focus);
        EXPECT_EQ(glance->keysDown, (std::array<char, 32> {}));
    }
    EXPECT_FALSE(plainLost);
    XCloseDisplay(plain);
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
