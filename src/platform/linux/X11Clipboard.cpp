/*
 * Owns or reads one X11 selection, with the X calls made in functions handed to an X11EventLoop.
 * Setting or restoring stores the contents and claims the selection; from then on handle passes
 * other clients' requests to answer, which serves them from those contents. Reading goes the other
 * way: convert posts a request, handle fulfils its promise when the owner's reply comes, and the
 * calling thread waits on the future. There is room for one pending promise, so readings are
 * serialised by m_requestMutex.
 */
#include "platform/Clipboard.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <future>
#include <mutex>

namespace {
using namespace std::chrono_literals;

// The CLIPBOARD selection. While the program owns it, a hidden window of its own connection answers
// other clients' requests; reading another owner's contents waits for its answer with a deadline.
class X11Clipboard final : public Clipboard {
public:
    // selection: "CLIPBOARD", or "PRIMARY" for the selection xterm pastes.
    X11Clipboard(std::unique_ptr<X11EventLoop> loop, const QByteArray& selection)
        : m_loop(std::move(loop))
    {
        // The window and the atoms are made before the handler is set and the loop started, so
        // handle does not meet them as zero.
        m_loop->runSync([this, &selection](Display* d) {
            m_window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
            m_clipboard = XInternAtom(d, selection.constData(), False);
            m_targets = XInternAtom(d, "TARGETS", False);
            m_utf8 = XInternAtom(d, "UTF8_STRING", False);
            m_incr = XInternAtom(d, "INCR", False);
            m_property = XInternAtom(d, "QUENVALE_CLIPBOARD", False);
        });
        m_loop->setEventHandler([this](Display* d, XEvent& event) { handle(d, event); });
        m_loop->start();
    }
    // Members are destroyed in reverse order, which would leave the loop to the end. Resetting it
    // here ends it while the mutexes, contents and promise that handle uses still exist.
    ~X11Clipboard() override { m_loop.reset(); }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    // None only when the owner does not answer TARGETS in time; with no owner, or a refusal, the
    // snapshot is empty. A single format that fails is left out and the rest are kept. Each
    // conversion may wait 500 ms, so a silent owner costs half a second, and one that lists 24
    // formats and then stalls up to 12.5 s.
    std::optional<Snapshot> snapshot() override
    {
        std::lock_guard lock(m_requestMutex);
        {
            std::lock_guard ownLock(m_ownMutex);
            if (m_owned)
                return m_contents;
        }
        Snapshot snapshot;
        const auto targets = convert(QStringLiteral("TARGETS"));
        if (!targets)
            return std::nullopt;
        if (targets->first.isEmpty()) // no owner, or it offers nothing
            return snapshot;
        // convert leaves atoms at their size in memory, 8 bytes each on a 64-bit system: 40 bytes
        // are 5 atoms.
        const qsizetype count = targets->second.size() / qsizetype(sizeof(Atom));
        const auto* atoms = reinterpret_cast<const Atom*>(targets->second.constData());
        QStringList names;
        // The limit counts names before the filter below, so TARGETS and the like use up places
        // too.
        for (qsizetype i = 0; i < count && names.size() < 24; ++i)
            names << atomName(atoms[i]);
        for (const QString& name : names) {
            // These are not contents. TARGETS, TIMESTAMP and MULTIPLE serve the protocol itself,
            // and asking for DELETE would make the owner delete what is selected.
            if (name.isEmpty() || name == QStringLiteral("TARGETS") || name == QStringLiteral("TIMESTAMP")
                || name == QStringLiteral("MULTIPLE") || name == QStringLiteral("SAVE_TARGETS")
                || name == QStringLiteral("DELETE"))
                continue;
            // Kept under the name asked for, not the type the owner replied with, because answer
            // looks items up by the requested target.
            if (const auto data = convert(name); data && !data->first.isEmpty())
                snapshot.items.append({ name, data->second });
        }
        return snapshot;
    }

    // None stands alike for no owner, a refusal and a missed deadline. When the program owns
    // contents without UTF8_STRING, as after restoring an image, the request goes through the
    // server to its own window, and answer refuses it.
    std::optional<QString> text() override
    {
        std::lock_guard lock(m_requestMutex);
        {
            std::lock_guard ownLock(m_ownMutex);
            if (m_owned)
                for (const auto& [type, data] : m_contents.items)
                    if (type == QStringLiteral("UTF8_STRING"))
                        return QString::fromUtf8(data);
        }
        const auto data = convert(QStringLiteral("UTF8_STRING"));
        if (!data || data->first.isEmpty())
            return std::nullopt;
        return QString::fromUtf8(data->second);
    }

    std::optional<quint64> setText(const QString& text) override
    {
        const QByteArray utf8 = text.toUtf8();
        // The same text under the names different clients ask for. STRING is Latin-1 by
        // convention: "é" is one byte there and two in UTF-8, and characters outside Latin-1 do
        // not survive in it.
        Snapshot contents { { { QStringLiteral("UTF8_STRING"), utf8 },
            { QStringLiteral("text/plain;charset=utf-8"), utf8 }, { QStringLiteral("STRING"), text.toLatin1() },
            { QStringLiteral("TEXT"), utf8 } } };
        if (!own(contents))
            return std::nullopt;
        return m_changeCount.load();
    }

    bool restore(const Snapshot& snapshot) override
    {
        if (!snapshot.isEmpty())
            return own(snapshot);
        // An empty snapshot means there was nothing to keep, so the selection is left without an
        // owner. If the program held it, the server also sends its window a SelectionClear, which
        // handle counts again: compare change counts for being different, not by how much.
        bool ok = false;
        m_loop->runSync([&](Display* d) {
            XSetSelectionOwner(d, m_clipboard, None, CurrentTime);
            XSync(d, False);
            ok = true;
        });
        std::lock_guard lock(m_ownMutex);
        m_owned = false;
        ++m_changeCount;
        return ok;
    }

    quint64 changeCount() const override { return m_changeCount.load(); }

private:
    // Contents are stored before the claim, so the first request after it already finds them.
    // False when the loop did not run the function or the server did not accept the claim.
    bool own(const Snapshot& contents)
    {
        auto owner = std::make_shared<bool>(false);
        {
            std::lock_guard lock(m_ownMutex);
            m_contents = contents;
        }
        const bool ran = m_loop->runSync([this, owner](Display* d) {
            // Setting the owner reports no refusal, so the owner is read back to learn whether the
            // claim held.
            XSetSelectionOwner(d, m_clipboard, m_window, CurrentTime);
            *owner = XGetSelectionOwner(d, m_clipboard) == m_window;
            std::lock_guard lock(m_ownMutex);
            m_owned = *owner;
            ++m_changeCount; // on the loop thread, so a later SelectionClear counts after it
        });
        return ran && *owner;
    }

    QString atomName(Atom atom)
    {
        QString name;
        m_loop->runSync([&](Display* d) {
            // An owner may list an atom the server does not know. XGetAtomName then gives null and
            // raises an error, which is taken off afterwards; the name stays empty and snapshot
            // skips it.
            X11EventLoop::takeLastError();
            char* raw = XGetAtomName(d, atom);
            if (raw) {
                name = QString::fromLatin1(raw);
                XFree(raw);
            }
            X11EventLoop::takeLastError();
        });
        return name;
    }

    // Asks the owner for one representation; (type name, data), an empty type when refused or
    // when there is no owner; none when the owner did not answer in time.
    std::optional<QPair<QString, QByteArray>> convert(const QString& target)
    {
        // Shared, because after a timeout the posted function or m_pending may still hold the
        // promise when this call has returned.
        auto promise = std::make_shared<std::promise<QPair<QString, QByteArray>>>();
        auto future = promise->get_future();
        m_loop->post([this, promise, target](Display* d) {
            if (XGetSelectionOwner(d, m_clipboard) == None) {
                promise->set_value({});
                return;
            }
            m_pending = promise;
            m_pendingTarget = XInternAtom(d, target.toLatin1().constData(), False);
            // Removes what an earlier reply may have left on the property, so that it is not read
            // as the answer to this request.
            XDeleteProperty(d, m_window, m_property);
            XConvertSelection(d, m_clipboard, m_pendingTarget, m_property, m_window, CurrentTime);
            XFlush(d);
        });
        if (future.wait_for(500ms) != std::future_status::ready) {
            // Cleared on the loop thread, the one that uses m_pending. A reply that finds the slot
            // empty is ignored by handle.
            m_loop->post([this](Display*) { m_pending.reset(); });
            return std::nullopt;
        }
        return future.get();
    }

    // On the loop thread.
    void handle(Display* d, XEvent& event)
    {
        if (event.type == SelectionClear && event.xselectionclear.selection == m_clipboard) {
            std::lock_guard lock(m_ownMutex);
            m_owned = false;
            ++m_changeCount;
        } else if (event.type == SelectionRequest) {
            answer(d, event.xselectionrequest);
        } else if (event.type == SelectionNotify && m_pending) {
            // Moving empties the slot, so a second SelectionNotify cannot set the same promise
            // again, which would throw.
            auto promise = std::move(m_pending);
            QPair<QString, QByteArray> result;
            if (event.xselection.property != None) {
                Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* raw = nullptr;
                // The length is in units of four bytes: 4 * 1024 * 1024 of them are 16 MiB. True
                // deletes the property once it has been read to its end.
                if (XGetWindowProperty(d, m_window, m_property, 0, 4 * 1024 * 1024, True, AnyPropertyType, &type,
                        &format, &count, &after, &raw)
                        == Success
                    && raw) {
                    if (type != m_incr) { // transfers in pieces are not followed: too large to keep
                        // Xlib hands over format 32 as an array of long, whatever its size in
                        // memory: on a 64-bit system 3 items take 24 bytes, not 12. Formats 8 and
                        // 16 take 1 and 2 bytes an item.
                        const int unit = format == 32 ? int(sizeof(long)) : format / 8;
                        char* name = XGetAtomName(d, type);
                        // The "?" keeps the type from being empty, which the callers would read as
                        // a refusal.
                        result.first = QString::fromLatin1(name ? name : "?");
                        if (name)
                            XFree(name);
                        if (format == 32 && type == XA_ATOM) {
                            // keep atoms as Atom values
                            result.second
                                = QByteArray(reinterpret_cast<const char*>(raw), qsizetype(count * sizeof(Atom)));
                        } else {
                            result.second = QByteArray(reinterpret_cast<const char*>(raw), qsizetype(count) * unit);
                        }
                    }
                    XFree(raw);
                }
            }
            // Refusals and failed reads come here too, with an empty type, so convert wakes at
            // once instead of at its deadline.
            promise->set_value(result);
        }
    }

    void answer(Display* d, const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // None tells the requestor it was refused. It stays so unless a branch below has written
        // the property, and the reply goes out either way, so the requestor is not left waiting.
        reply.property = None;
        // Old clients may name no property; the convention is then to use the target's atom as the
        // property.
        const Atom property = request.property == None ? request.target : request.property;
        Snapshot contents;
        bool owned = false;
        {
            // Copied under the lock, so the X calls below run without holding it.
            std::lock_guard lock(m_ownMutex);
            contents = m_contents;
            owned = m_owned;
        }
        if (owned && request.selection == m_clipboard) {
            if (request.target == m_targets) {
                // TARGETS lists itself as well: after setText the reply holds 5 atoms, this one
                // and the four text formats. Format 32 wants an array of long, which Atom matches
                // in size.
                std::vector<Atom> atoms { m_targets };
                for (const auto& [type, data] : contents.items)
                    atoms.push_back(XInternAtom(d, type.toLatin1().constData(), False));
                XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
                reply.property = property;
            } else {
                for (const auto& [type, data] : contents.items) {
                    if (XInternAtom(d, type.toLatin1().constData(), False) != request.target)
                        continue;
                    XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
                    reply.property = property;
                    break;
                }
            }
        }
        XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
        X11EventLoop::takeLastError(); // a requestor that vanished meanwhile
    }

    std::unique_ptr<X11EventLoop> m_loop;
    std::mutex m_requestMutex; // one reading at a time
    // Guards m_contents and m_owned, which callers and the loop thread share. Release it before
    // runSync or convert: the loop thread takes it in own's function and in answer, and would
    // block while the caller waits for it.
    std::mutex m_ownMutex;
    Snapshot m_contents;
    bool m_owned = false;
    // Moves when the program claims, gives up or loses the selection. A handover between two other
    // clients sends no SelectionClear here and leaves it unchanged.
    std::atomic<quint64> m_changeCount = 0;
    // Loop thread only.
    Window m_window = 0;
    Atom m_clipboard = 0, m_targets = 0, m_utf8 = 0, m_incr = 0, m_property = 0;
    // Set only while a reply is awaited; handle ignores a SelectionNotify when it is null.
    std::shared_ptr<std::promise<QPair<QString, QByteArray>>> m_pending;
    Atom m_pendingTarget = 0;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<Clipboard> makeX11Clipboard(const QString& display, QString* error)
{
    auto loop = X11EventLoop::open(display, error);
    if (!loop)
        return nullptr;
    return std::make_shared<X11Clipboard>(std::move(loop), QByteArrayLiteral("CLIPBOARD"));
}

// PRIMARY differs only in the atom's name, but gets a loop, window and contents of its own, so
// owning one selection does not touch the other.
std::shared_ptr<Clipboard> makeX11PrimarySelection(const QString& display, QString* error)
{
    auto loop = X11EventLoop::open(display, error);
    if (!loop)
        return nullptr;
    return std::make_shared<X11Clipboard>(std::move(loop), QByteArrayLiteral("PRIMARY"));
}

} // namespace LinuxFacilities
