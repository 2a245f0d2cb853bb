/*
 * Watches key presses, modifier changes and mouse clicks across the desktop through XInput2 raw
 * events and reports them as InputMonitor signals. The factory keeps an event loop only if XInput2
 * answers; the monitor installs its handler there, and start and stop merely switch the event
 * selection on the root window. Held keys and XTEST device ids belong to the loop thread, so they
 * are touched only inside the handler or through runSync. The handler reduces raw events to plain
 * values and posts those to the main thread, where the signals are emitted.
 */
#include "platform/InputMonitor.h"

#include "platform/KeyTable.h"
#include "platform/MainThread.h"
#include "platform/SyntheticInput.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"

#include <QPointer>
#include <QSet>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <array>
#include <atomic>

namespace {
// Raw XInput2 events on the root window: every key and button of every device, whatever window has
// the focus and without any grab, so that a bare Alt press breaks no other shortcut.
class X11InputMonitor final : public InputMonitor {
public:
    X11InputMonitor(std::unique_ptr<X11EventLoop> loop, int xiOpcode)
        : m_loop(std::move(loop))
        , m_xiOpcode(xiOpcode)
    {
        m_loop->setEventHandler([this](Display* d, XEvent& event) { handle(d, event); });
        m_loop->start();
    }
    ~X11InputMonitor() override
    {
        stop();
        // Members are destroyed in reverse order of declaration, so m_loop would outlive the sets
        // its handler uses. Resetting it here ends it while they still exist.
        m_loop.reset();
    }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    bool start() override
    {
        if (m_running)
            return true;
        m_loop->runSync([this](Display* d) {
            // The ids are collected before the selection is switched on, so the first event can
            // already be matched against them.
            m_xtestDevices.clear();
            int count = 0;
            XIDeviceInfo* devices = XIQueryDevice(d, XIAllDevices, &count);
            for (int i = 0; i < count; ++i)
                if (QByteArray(devices[i].name).contains("XTEST"))
                    m_xtestDevices.insert(devices[i].deviceid);
            XIFreeDeviceInfo(devices);
            select(d, true);
        });
        m_running = true;
        return true;
    }

    void stop() override
    {
        if (!m_running)
            return;
        m_loop->runSync([this](Display* d) { select(d, false); });
        m_running = false;
    }

private:
    enum Mod { shift, control, option, command, modCount };

    void select(Display* d, bool on)
    {
        // One bit per event type: XI_RawKeyPress is 13, so it sets bit 5 of byte 1. With `on`
        // false the mask stays all zero, which cancels the earlier selection.
        std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits {};
        XIEventMask mask { XIAllMasterDevices, int(bits.size()), bits.data() };
        if (on) {
            XISetMask(bits.data(), XI_RawKeyPress);
            XISetMask(bits.data(), XI_RawKeyRelease);
            XISetMask(bits.data(), XI_RawButtonPress);
        }
        XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
        XSync(d, False);
    }

    // Looks only at the first group's unshifted level, so other held keys do not change the
    // answer: a key with Alt plain and Meta shifted counts as Alt on press and release alike. A
    // keysym outside these cases, such as ISO_Level3_Shift, is handled as an ordinary key.
    std::optional<Mod> modifierOf(Display* d, int keycode) const
    {
        switch (XkbKeycodeToKeysym(d, KeyCode(keycode), 0, 0)) {
        case XK_Shift_L:
        case XK_Shift_R:
            return shift;
        case XK_Control_L:
        case XK_Control_R:
            return control;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
            return option;
        case XK_Super_L:
        case XK_Super_R:
        case XK_Hyper_L:
        case XK_Hyper_R:
            return command;
        default:
            return std::nullopt;
        }
    }

    // A flag stands while at least one key of its kind is down. With both Shift keys held the set
    // has two keycodes; releasing one leaves the other, so the flags stay equal and handle reports
    // no change.
    quint64 flags() const
    {
        quint64 f = 0;
        if (!m_held[shift].isEmpty())
            f |= KeyTable::flagShift;
        if (!m_held[control].isEmpty())
            f |= KeyTable::flagControl;
        if (!m_held[option].isEmpty())
            f |= KeyTable::flagOption;
        if (!m_held[command].isEmpty())
            f |= KeyTable::flagCommand;
        return f;
    }

    // On the loop thread.
    void handle(Display* d, XEvent& event)
    {
        // XGetEventData comes last, so data is claimed only for XInput2 cookies and this return
        // leaves nothing to free.
        if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode || !XGetEventData(d, &event.xcookie))
            return;
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        const int type = event.xcookie.evtype;
        // An XTEST source alone could be another program's typing, so both tests must hold. The
        // question concerns the present moment, so it is asked here and not in the call posted to
        // the main thread.
        const bool synthetic = m_xtestDevices.contains(raw->sourceid) && SyntheticInput::isOwnSyntheticEventNow();
        // A posted call may run after the monitor is gone; the pointer is null by then and nothing
        // is emitted.
        QPointer<InputMonitor> self(this);
        if (type == XI_RawButtonPress) {
            const int button = raw->detail;
            if (button < 4 || button > 7) // 4 to 7 are scroll steps, not clicks
                onMain(this, [self, button] {
                    if (self)
                        Q_EMIT self->mouseDown(button);
                });
        } else if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
            const int keycode = raw->detail;
            const bool press = type == XI_RawKeyPress;
            if (const auto mod = modifierOf(d, keycode)) {
                const quint64 before = flags();
                if (press)
                    m_held[*mod].insert(keycode);
                else
                    m_held[*mod].remove(keycode);
                const quint64 after = flags();
                if (after != before)
                    onMain(this, [self, after, synthetic] {
                        if (self)
                            Q_EMIT self->modifiersChanged(after, synthetic);
                    });
            } else if (press) {
                const KeySym sym = XkbKeycodeToKeysym(d, KeyCode(keycode), 0, 0);
                const auto mac = KeyTable::macKeyCodeForKeysym(quint32(sym));
                const int code = mac ? int(*mac) : -1;
                const bool repeat = raw->flags & XIKeyRepeat;
                const quint64 f = flags();
                onMain(this, [self, code, f, repeat, synthetic] {
                    if (self)
                        Q_EMIT self->keyDown(code, f, repeat, synthetic);
                });
            }
        }
        XFreeEventData(d, &event.xcookie);
    }

    std::unique_ptr<X11EventLoop> m_loop;
    int m_xiOpcode;
    std::atomic<bool> m_running = false;
    QSet<int> m_xtestDevices; // loop thread
    std::array<QSet<int>, modCount> m_held; // loop thread
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<InputMonitor> makeX11InputMonitor(const QString& display, QString* error)
{
    auto loop = X11EventLoop::open(display, error);
    if (!loop)
        return nullptr;
    int opcode = 0, event = 0, errorBase = 0;
    bool ok = false;
    // Announces 2.2 before the monitor makes its own XInput2 requests; from 2.1 on, raw events
    // arrive even while another client holds a grab. The opcode filled in here is what handle
    // compares cookies with.
    loop->runSync([&](Display* d) {
        int major = 2, minor = 2;
        ok = XQueryExtension(d, "XInputExtension", &opcode, &event, &errorBase)
            && XIQueryVersion(d, &major, &minor) == Success;
    });
    if (!ok) {
        if (error)
            *error = QStringLiteral("estensione XInput 2.2 assente");
        return nullptr;
    }
    return std::make_shared<X11InputMonitor>(std::move(loop), opcode);
}

} // namespace LinuxFacilities
