#include "platform/linux/X11KeyTap.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/SyntheticInput.h"
#include "platform/linux/X11EventLoop.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

struct GrabbedKey {
    KeySym keysym;
    quint16 macKeyCode;
};
constexpr GrabbedKey kKeys[] = { { XK_Return, 36 }, { XK_KP_Enter, 76 }, { XK_Down, 125 }, { XK_Up, 126 } };

// Modifiers that do not stop a key from being offered: Shift, Caps Lock, Num Lock and the
// remaining lock-like ones. Control, Alt (Option) and Super (Command) are never grabbed, so those
// combinations reach the application untouched.
constexpr unsigned kIgnorable[] = { ShiftMask, LockMask, Mod2Mask, Mod3Mask, Mod5Mask };

class X11KeyTap final : public KeyTap {
public:
    explicit X11KeyTap(std::chrono::milliseconds handlerLimit)
        : m_handlerLimit(handlerLimit)
    {
    }
    ~X11KeyTap() override { remove(); }

    bool isAvailable() const override { return !qEnvironmentVariableIsEmpty("DISPLAY"); }
    QString unavailableReason() const override
    {
        return isAvailable() ? QString() : QStringLiteral("nessun DISPLAY: i tasti globali non si possono filtrare");
    }

    bool install(Handler handler) override
    {
        std::lock_guard lock(m_lock);
        if (m_thread.joinable())
            return true;
        // The shared opener keeps the program's recording error handler: errors stay per display
        // and per thread, so a refused grab here is seen here and nowhere else.
        QString error;
        DisplayPtr display(X11EventLoop::openDisplay(QString(), &error), &XCloseDisplay);
        if (!display) {
            qv::log(QStringLiteral("AGENT tastiera: ") + error);
            return false;
        }
        X11EventLoop::takeLastError();
        const Window root = DefaultRootWindow(display.get());
        std::vector<std::pair<KeyCode, quint16>> codes;
        for (const auto& key : kKeys) {
            const KeyCode code = XKeysymToKeycode(display.get(), key.keysym);
            if (code == 0)
                continue;
            codes.emplace_back(code, key.macKeyCode);
            for (unsigned combo = 0; combo < (1u << std::size(kIgnorable)); ++combo) {
                unsigned modifiers = 0;
                for (size_t bit = 0; bit < std::size(kIgnorable); ++bit)
                    if (combo & (1u << bit))
                        modifiers |= kIgnorable[bit];
                XGrabKey(display.get(), code, modifiers, root, False, GrabModeAsync, GrabModeSync);
            }
        }
        XSync(display.get(), False);
        if (codes.empty())
            return false;
        // Another client holds one of the keys (BadAccess): the filter cannot work as promised.
        if (X11EventLoop::takeLastError() != 0) {
            for (const auto& [code, mac] : codes)
                XUngrabKey(display.get(), code, AnyModifier, root);
            XSync(display.get(), False);
            X11EventLoop::takeLastError();
            qv::log(QStringLiteral("AGENT tastiera: i tasti sono già presi da un altro programma"));
            return false;
        }
        if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        m_stop = false;
        m_thread = std::thread([this, display = std::move(display), codes, handler = std::move(handler)]() mutable {
            run(display.get(), codes, handler);
            for (const auto& [code, mac] : codes)
                XUngrabKey(display.get(), code, AnyModifier, DefaultRootWindow(display.get()));
            XSync(display.get(), False);
        });
        return true;
    }

    void remove() override
    {
        std::lock_guard lock(m_lock);
        if (!m_thread.joinable())
            return;
        m_stop = true;
        const char byte = 1;
        (void)!write(m_wake[1], &byte, 1);
        m_thread.join();
        close(m_wake[0]);
        close(m_wake[1]);
    }

    bool isInstalled() const override
    {
        std::lock_guard lock(m_lock);
        return m_thread.joinable();
    }

private:
    void run(Display* display, const std::vector<std::pair<KeyCode, quint16>>& codes, const Handler& handler)
    {
        pollfd fds[2] = { { ConnectionNumber(display), POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        while (!m_stop) {
            while (XPending(display) > 0 && !m_stop) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != KeyPress)
                    continue;
                quint16 mac = 0;
                for (const auto& [code, macCode] : codes)
                    if (code == event.xkey.keycode)
                        mac = macCode;
                quint64 flags = 0;
                if (event.xkey.state & ShiftMask)
                    flags |= 0x20000;
                // The program's own typed keys are never offered: they go on as typed.
                const bool own = SyntheticInput::isOwnSyntheticEventNow();
                const bool swallow = mac != 0 && !own && ask(handler, mac, flags, m_handlerLimit);
                if (swallow) {
                    // The passive grab became an active one until the key is released: end it now,
                    // or every key pressed meanwhile would come here instead of the focused window.
                    // Ending it also thaws the keyboard, and the keys pressed while the handler was
                    // asked go on to the focused window; thawed first, they would still come here.
                    XUngrabKeyboard(display, event.xkey.time);
                } else {
                    // The keyboard is still frozen on this press: replaying hands it to the focus.
                    XAllowEvents(display, ReplayKeyboard, event.xkey.time);
                }
                XFlush(display);
            }
            if (m_stop)
                break;
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
        }
    }

    // The handler runs on the main thread; a slow or absent answer declines the key. One key has one
    // outcome: a handler that had not started when the limit passed never runs (the key went on to the
    // focused window), and one that started is waited for (the key is the card's).
    static bool ask(const Handler& handler, quint16 mac, quint64 flags, std::chrono::milliseconds limit)
    {
        enum : int { pending, started, abandoned };
        auto state = std::make_shared<std::atomic<int>>(pending);
        auto answer = std::make_shared<std::promise<bool>>();
        auto future = answer->get_future();
        onMain([handler, mac, flags, answer, state] {
            int expected = pending;
            if (!state->compare_exchange_strong(expected, started))
                return;
            answer->set_value(handler(mac, flags));
        });
        if (future.wait_for(limit) == std::future_status::ready)
            return future.get();
        int expected = pending;
        if (state->compare_exchange_strong(expected, abandoned)) {
            qv::log(QStringLiteral("AGENT tastiera: il gestore non ha risposto in tempo — tasto lasciato passare"));
            return false;
        }
        return future.get();
    }

    const std::chrono::milliseconds m_handlerLimit;
    mutable std::mutex m_lock;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    int m_wake[2] = { -1, -1 };
};

} // namespace

std::shared_ptr<KeyTap> makeX11KeyTap(std::chrono::milliseconds handlerLimit)
{
    return std::make_shared<X11KeyTap>(handlerLimit);
}
