/*
 * Reads the identity and the screen rectangle of the active X11 window. Both queries lock the same
 * mutex, take the active window from a property of the root window and then ask that window for
 * details through small property readers. The connection can be lost inside an Xlib call, which
 * sets m_lost there and then, so the flag is tested again between requests. The application id
 * comes from the first source that has one: the toolkit's window properties, the process
 * environment, then the window class.
 */
#include "platform/FrontmostApplication.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11Properties.h"
#include "platform/FileOpening.h"

#include <QFile>
#include <QFileInfo>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {
struct XFreeDeleter {
    void operator()(void* p) const
    {
        if (p)
            XFree(p);
    }
};
template <class T> using XPtr = std::unique_ptr<T, XFreeDeleter>;

// The desktop-file id a launcher left in the process environment, when there is one.
QString desktopIdFromEnvironment(qint64 pid)
{
    if (pid <= 0)
        return {};
    const std::unique_ptr<QFile> file = openFileForReading(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file)
        return {};
    // Entries are separated by NUL bytes, and only the first 256 KiB are read. The first matching
    // entry with a non-empty name wins, in the order of the environment rather than of the two
    // keys.
    for (const QByteArray& entry : file->read(256 * 1024).split('\0')) {
        for (const char* key : { "GIO_LAUNCHED_DESKTOP_FILE=", "BAMF_DESKTOP_FILE_HINT=" }) {
            if (entry.startsWith(key)) {
                // For "BAMF_DESKTOP_FILE_HINT=/usr/share/applications/editor.desktop" the key is
                // cut off, the file name is "editor.desktop", and chopping the 8 characters of
                // ".desktop" leaves "editor".
                const QString path = QString::fromLocal8Bit(entry.mid(qsizetype(qstrlen(key))));
                QString id = QFileInfo(path).fileName();
                if (id.endsWith(QStringLiteral(".desktop")))
                    id.chop(8);
                if (!id.isEmpty())
                    return id;
            }
        }
    }
    return {};
}

// The active window from EWMH (_NET_ACTIVE_WINDOW) and its owner: _NET_WM_PID, the toolkit's
// application id, WM_CLASS.
class X11FrontmostApplication final : public FrontmostApplication {
public:
    explicit X11FrontmostApplication(Display* display)
        : m_display(display)
    {
        // Xlib holds the address of m_lost from here on, so the object must stay in place while
        // the connection is open.
        X11EventLoop::watchConnection(m_display, &m_lost);
    }
    ~X11FrontmostApplication() override
    {
        if (!m_lost)
            XCloseDisplay(m_display);
    }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    std::optional<ApplicationIdentity> frontmost() override
    {
        std::lock_guard lock(m_mutex);
        if (m_lost)
            return std::nullopt;
        const Window root = DefaultRootWindow(m_display);
        const auto active = cardinal(root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        if (m_lost || !active || *active == 0) // Xlib must not be called again on a lost connection
            return std::nullopt;
        ApplicationIdentity identity;
        identity.windowId = Window(*active);
        if (!readIdentity(identity))
            return std::nullopt;
        return identity;
    }

    std::optional<QRect> frontmostFrame() override
    {
        std::lock_guard lock(m_mutex);
        if (m_lost)
            return std::nullopt;
        const Window root = DefaultRootWindow(m_display);
        const auto active = cardinal(root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        if (m_lost || !active || *active == 0)
            return std::nullopt;
        const Window window = Window(*active);
        XWindowAttributes attributes {};
        Window child = 0;
        int x = 0, y = 0;
        // The attributes give a position relative to the parent, which is often the window
        // manager's frame, so the window's own corner (0, 0) is translated to root coordinates
        // instead. Only the size is taken from the attributes.
        if (!XGetWindowAttributes(m_display, window, &attributes) || m_lost
            || !XTranslateCoordinates(m_display, window, root, 0, 0, &x, &y, &child) || m_lost) {
            X11EventLoop::takeLastError();
            return std::nullopt;
        }
        // A window of 800x600 at (100, 130) with extents 1, 1, 30, 1 gives a frame at (99, 100) of
        // 802x631. Without four extents the undecorated rectangle is returned.
        QRect frame(x, y, attributes.width, attributes.height);
        // The window manager's decorations, left, right, top, bottom.
        if (const auto extents = cardinals(window, atom("_NET_FRAME_EXTENTS"), 4); extents.size() == 4)
            frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        X11EventLoop::takeLastError();
        return frame;
    }

private:
    std::vector<unsigned long> cardinals(Window window, Atom property, long count)
    {
        if (m_lost)
            return {};
        Atom actualType = 0;
        int format = 0;
        unsigned long read = 0, after = 0;
        unsigned char* raw = nullptr;
        if (XGetWindowProperty(
                m_display, window, property, 0, count, False, XA_CARDINAL, &actualType, &format, &read, &after, &raw)
            != Success)
            return {};
        XPtr<unsigned char> data(raw);
        if (!data || format != 32)
            return {};
        // Xlib hands out 32-bit items as an array of unsigned long, even where long has 64 bits,
        // so the cast must not use a 32-bit type.
        const auto* values = reinterpret_cast<unsigned long*>(data.get());
        return { values, values + read };
    }

    // False when the connection went away meanwhile.
    bool readIdentity(ApplicationIdentity& identity)
    {
        const Window window = Window(identity.windowId);
        identity.pid = qint64(cardinal(window, atom("_NET_WM_PID"), XA_CARDINAL).value_or(0));
        if (m_lost)
            return false;
        XClassHint hint {};
        if (XGetClassHint(m_display, window, &hint)) {
            identity.wmClass = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (m_lost)
            return false;
        identity.name = utf8(window, atom("_NET_WM_NAME"));
        QString id = m_lost ? QString() : utf8(window, atom("_GTK_APPLICATION_ID"));
        if (id.isEmpty() && !m_lost)
            id = utf8(window, atom("_KDE_NET_WM_DESKTOP_FILE"));
        if (m_lost)
            return false;
        if (id.isEmpty())
            id = desktopIdFromEnvironment(identity.pid);
        // Last resort. The class is lowered for the id only; wmClass keeps its case.
        if (id.isEmpty())
            id = identity.wmClass.toLower();
        identity.appId = id;
        X11EventLoop::takeLastError(); // a window that went away meanwhile answers with errors
        // No id from any source also gives false, and frontmost() then reports no application.
        return !identity.appId.isEmpty();
    }

    // A lost connection yields atom 0. The readers that receive it test m_lost before using it, so
    // it is never sent.
    Atom atom(const char* name) { return m_lost ? Atom(0) : XInternAtom(m_display, name, False); }

    std::optional<unsigned long> cardinal(Window window, Atom property, Atom type)
    {
        if (m_lost)
            return std::nullopt;
        const QList<unsigned long> items = X11Properties::longs(m_display, window, property, type, 1);
        return items.isEmpty() ? std::nullopt : std::optional(items.first());
    }

    QString utf8(Window window, Atom property)
    {
        if (m_lost)
            return {};
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* raw = nullptr;
        // The length is counted in 32-bit units, so 1024 allows 4096 bytes and longer text is cut.
        // Any property type is accepted, and the bytes are decoded as UTF-8 whatever it is.
        if (XGetWindowProperty(m_display, window, property, 0, 1024, False, AnyPropertyType, &actualType, &format,
                &count, &after, &raw)
            != Success)
            return {};
        XPtr<unsigned char> data(raw);
        if (!data || format != 8)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char*>(data.get()), qsizetype(count));
    }

    std::mutex m_mutex;
    Display* m_display;
    std::atomic<bool> m_lost = false;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<FrontmostApplication> makeX11FrontmostApplication(const QString& display, QString* error)
{
    Display* d = X11EventLoop::openDisplay(display, error);
    if (!d)
        return nullptr;
    // The object takes over the connection and closes it in its destructor unless it was lost.
    return std::make_shared<X11FrontmostApplication>(d);
}

} // namespace LinuxFacilities
