/*
 * Registers desktop-wide shortcuts as X key grabs and reports their presses and releases under the
 * caller's ids. Grabbing and ungrabbing are handed to the event loop, whose thread also receives
 * the key events, and m_grabs, guarded by m_mutex, links an event back to an id. handle() looks
 * the key up there and passes the signal on through onMain(). An id enters the table only after
 * the server accepted its grabs and leaves it before they are released.
 */
#include "platform/GlobalHotKeys.h"

#include "platform/KeyTable.h"
#include "platform/MainThread.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"

#include <QHash>
#include <QPointer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>

namespace {
// Passive grabs on the root window (XGrabKey), one per lock-state variant, so the shortcut works
// with Caps Lock and Num Lock on. A grab another client already holds fails with BadAccess: that is
// the shortcut conflict.
class X11GlobalHotKeys final : public GlobalHotKeys {
public:
    explicit X11GlobalHotKeys(std::unique_ptr<X11EventLoop> loop)
        : m_loop(std::move(loop))
    {
        m_loop->setEventHandler([this](Display*, XEvent& event) { handle(event); });
        // The thread is not running yet, so this executes at once on the constructing thread. With
        // detectable auto-repeat a held key sends repeated presses without releases between them,
        // so a release means the key really went up.
        m_loop->runSync([](Display* d) { XkbSetDetectableAutoRepeat(d, True, nullptr); });
        m_loop->start();
    }
    ~X11GlobalHotKeys() override
    {
        const auto ids = m_grabs.keys();
        for (const quint32 id : ids)
            unregisterHotKey(id);
        // Stops the loop thread while the mutex and the table still exist. As the first member,
        // the loop would otherwise be destroyed after them, with handle() still able to run.
        m_loop.reset();
    }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    RegisterResult registerHotKey(quint32 id, quint32 macKeyCode, quint32 carbonModifiers) override
    {
        // An id has at most one grab. The old one is gone even if the new registration then fails.
        unregisterHotKey(id);
        const auto keysym = KeyTable::keysymForMacKeyCode(macKeyCode);
        if (!keysym)
            return RegisterResult::unknownKey;
        // Starts as unavailable, so work that is never run reports exactly that. Result and grab
        // are shared because the work can outlive this call when the deadline passes.
        auto result = std::make_shared<RegisterResult>(RegisterResult::unavailable);
        auto grab = std::make_shared<Grab>();
        const bool ran = m_loop->runSync([this, id, result, grab, keysym, carbonModifiers](Display* d) {
            const KeyCode code = XKeysymToKeycode(d, KeySym(*keysym));
            if (code == 0) {
                *result = RegisterResult::unknownKey;
                return;
            }
            grab->keycode = code;
            grab->modifiers = KeyTable::x11ModifiersForCarbon(carbonModifiers);
            // The server lets a client grab a key twice (the second silently replaces the first),
            // and one ungrab would then end both: another id of ours holding it is a conflict too.
            if (heldByAnotherId(*grab)) {
                *result = RegisterResult::conflict;
                return;
            }
            const Window root = DefaultRootWindow(d);
            // A leftover error would look like a conflict, so the slot is emptied before the
            // grabs. The XSync after them waits until the server has processed all four.
            X11EventLoop::takeLastError();
            for (const unsigned extra :
                { 0u, KeyTable::x11Lock, KeyTable::x11NumLock, KeyTable::x11Lock | KeyTable::x11NumLock })
                XGrabKey(d, code, grab->modifiers | extra, root, False, GrabModeAsync, GrabModeAsync);
            XSync(d, False);
            if (X11EventLoop::takeLastError() != 0) {
                // One refused variant is enough to give up; those that did succeed are released so
                // that no half-registered shortcut stays.
                for (const unsigned extra :
                    { 0u, KeyTable::x11Lock, KeyTable::x11NumLock, KeyTable::x11Lock | KeyTable::x11NumLock })
                    XUngrabKey(d, code, grab->modifiers | extra, root);
                XSync(d, False);
                X11EventLoop::takeLastError();
                *result = RegisterResult::conflict;
                return;
            }
            // Recorded here, on the loop thread, so that two registrations cannot both pass the check.
            std::lock_guard lock(m_mutex);
            m_grabs.insert(id, *grab);
            *result = RegisterResult::registered;
        });
        if (!ran)
            return RegisterResult::unavailable;
        return *result;
    }

    void unregisterHotKey(quint32 id) override
    {
        // The mutex is released again before runSync(): the loop thread may need it in handle()
        // and could not reach the ungrab work while this thread waits with it held.
        Grab grab;
        {
            std::lock_guard lock(m_mutex);
            if (!m_grabs.contains(id))
                return;
            grab = m_grabs.take(id);
        }
        m_loop->runSync([grab](Display* d) {
            const Window root = DefaultRootWindow(d);
            for (const unsigned extra :
                { 0u, KeyTable::x11Lock, KeyTable::x11NumLock, KeyTable::x11Lock | KeyTable::x11NumLock })
                XUngrabKey(d, grab.keycode, grab.modifiers | extra, root);
            XSync(d, False);
            X11EventLoop::takeLastError();
        });
    }

private:
    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;
        // Set from the press to the release, so the repeated presses of a held key are reported
        // once.
        bool down = false;
    };

    // Locks m_mutex itself, so the caller must not hold it. A match belongs to another id, as
    // registerHotKey() removed this id's own entry first.
    bool heldByAnotherId(const Grab& grab)
    {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_grabs.cbegin(), m_grabs.cend(),
            [&](const Grab& g) { return g.keycode == grab.keycode && g.modifiers == grab.modifiers; });
    }

    // On the loop thread.
    void handle(XEvent& event)
    {
        if (event.type != KeyPress && event.type != KeyRelease)
            return;
        // Drops the lock bits: Control+K with Caps Lock on arrives as control plus lock, and the
        // mask leaves control alone, which equals the stored modifiers.
        const unsigned state
            = event.xkey.state & (KeyTable::x11Shift | KeyTable::x11Control | KeyTable::x11Alt | KeyTable::x11Super);
        std::optional<quint32> pressedId, releasedId;
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
                if (it->keycode != event.xkey.keycode)
                    continue;
                if (event.type == KeyPress && !it->down && state == it->modifiers) {
                    it->down = true;
                    pressedId = it.key();
                } else if (event.type == KeyRelease && it->down) {
                    // The release counts whatever modifiers are still held: the grab is active until then.
                    it->down = false;
                    releasedId = it.key();
                }
            }
        }
        // The lambdas hold a guarded pointer: if this object is gone by the time one runs, no
        // signal is emitted.
        QPointer<GlobalHotKeys> self(this);
        if (pressedId)
            onMain(this, [self, id = *pressedId] {
                if (self)
                    Q_EMIT self->pressed(id);
            });
        if (releasedId)
            onMain(this, [self, id = *releasedId] {
                if (self)
                    Q_EMIT self->released(id);
            });
    }

    std::unique_ptr<X11EventLoop> m_loop;
    std::mutex m_mutex;
    QHash<quint32, Grab> m_grabs;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<GlobalHotKeys> makeX11GlobalHotKeys(const QString& display, QString* error)
{
    auto loop = X11EventLoop::open(display, error);
    if (!loop)
        return nullptr;
    return std::make_shared<X11GlobalHotKeys>(std::move(loop));
}

} // namespace LinuxFacilities
