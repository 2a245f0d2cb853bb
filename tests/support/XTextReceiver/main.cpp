// qv_x_text_receiver OUT --class NAME [--app-id ID] [--own-clipboard TEXT] [--key-lag-ms N] [--pings yes|no]
//                    [--hears-map-changes-once FILE]
// Shows a window, takes the focus and writes everything typed into it to OUT (rewritten after each
// key): characters as UTF-8 (with Alt down as ⟨A-c⟩), Shift+Return as ⟨S-Return⟩, BackSpace deletes one character,
// Ctrl+V and Ctrl+Shift+V paste the CLIPBOARD text, F5 copies "copiato dall'utente" to the CLIPBOARD. OUT.ready appears
// once the window was asked to be mapped. --key-lag-ms: takes that long over each key, as a busy client does. It
// answers _NET_WM_PING unless --pings no (as xterm, which does not take pings), and repaints what it is told was
// exposed, as every client does. --hears-map-changes-once: reads the keyboard map before its window shows and
// hears of a new map given to the keyboard only once FILE exists (then writes OUT.hearing), as a client starting
// up while another client gives the keyboard a new map: it asks to hear of them with requests that go out after
// it read the map.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_out;
std::string g_text;
std::string g_clipboard;
bool g_ownClipboard = false;

void save()
{
    const std::string tmp = g_out + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
        std::fwrite(g_text.data(), 1, g_text.size(), f);
        std::fclose(f);
        std::rename(tmp.c_str(), g_out.c_str());
    }
}

void appendUtf8(unsigned cp)
{
    if (cp < 0x80) {
        g_text += char(cp);
    } else if (cp < 0x800) {
        g_text += char(0xc0 | (cp >> 6));
        g_text += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        g_text += char(0xe0 | (cp >> 12));
        g_text += char(0x80 | ((cp >> 6) & 0x3f));
        g_text += char(0x80 | (cp & 0x3f));
    } else {
        g_text += char(0xf0 | (cp >> 18));
        g_text += char(0x80 | ((cp >> 12) & 0x3f));
        g_text += char(0x80 | ((cp >> 6) & 0x3f));
        g_text += char(0x80 | (cp & 0x3f));
    }
}

bool exists(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0;
}

void touch(const std::string& path)
{
    if (FILE* f = std::fopen(path.c_str(), "wb"))
        std::fclose(f);
}

void eraseLastCharacter()
{
    while (!g_text.empty()) {
        const unsigned char c = g_text.back();
        g_text.pop_back();
        if ((c & 0xc0) != 0x80)
            break;
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    g_out = argv[1];
    std::string wmClass = "QvReceiver", appId;
    int keyLagMs = 0;
    bool pings = true;
    std::string hearMapChangesOnce;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--class"))
            wmClass = argv[i + 1];
        else if (!std::strcmp(argv[i], "--key-lag-ms"))
            keyLagMs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--pings"))
            pings = std::strcmp(argv[i + 1], "no") != 0;
        else if (!std::strcmp(argv[i], "--hears-map-changes-once"))
            hearMapChangesOnce = argv[i + 1];
        else if (!std::strcmp(argv[i], "--app-id"))
            appId = argv[i + 1];
        else if (!std::strcmp(argv[i], "--own-clipboard")) {
            g_clipboard = argv[i + 1];
            g_ownClipboard = true;
        }
    }
    Display* d = XOpenDisplay(nullptr);
    // A window manager may map the window inside a frame it has not shown yet: asking for the focus on its MapNotify is
    // then refused (BadMatch), which must not end the receiver; the window manager gives it the focus once shown.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (!d)
        return 3;
    const Window root = DefaultRootWindow(d);
    constexpr unsigned long mapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    if (!hearMapChangesOnce.empty()) {
        XkbKeycodeToKeysym(d, 38, 0, 0); // Xlib reads the map (and asks to hear of its changes) on first use
        XkbSelectEvents(d, XkbUseCoreKbd, mapEvents, 0);
    }
    const Window w = XCreateSimpleWindow(d, root, 10, 10, 400, 200, 1, 0, 0xffffff);
    XClassHint hint { const_cast<char*>("receiver"), const_cast<char*>(wmClass.c_str()) };
    XSetClassHint(d, w, &hint);
    const long pid = long(getpid());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (!appId.empty())
        XChangeProperty(d, w, XInternAtom(d, "_GTK_APPLICATION_ID", False), utf8, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(appId.data()), int(appId.size()));
    XStoreName(d, w, "receiver");
    // Answers the window manager's and the typer's pings, as toolkit windows do.
    const Atom wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, pings ? &ping : &deleteWindow, 1);
    XSelectInput(d, w, KeyPressMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask | ExposureMask);
    const GC gc = XCreateGC(d, w, 0, nullptr);
    XSetForeground(d, gc, 0xf4f4f4);
    XMapWindow(d, w);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom pasteProperty = XInternAtom(d, "RECEIVER_PASTE", False);
    if (g_ownClipboard)
        XSetSelectionOwner(d, clipboard, w, CurrentTime);
    save();
    XSync(d, False);
    touch(g_out + ".ready");
    for (;;) {
        while (!hearMapChangesOnce.empty() && XPending(d) == 0) {
            if (exists(hearMapChangesOnce)) {
                XkbSelectEvents(d, XkbUseCoreKbd, mapEvents, mapEvents);
                XSync(d, False);
                touch(g_out + ".hearing");
                hearMapChangesOnce.clear();
            } else {
                pollfd connection { ConnectionNumber(d), POLLIN, 0 };
                ::poll(&connection, 1, 20);
            }
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MappingNotify) {
            XRefreshKeyboardMapping(&e.xmapping);
        } else if (e.type == ClientMessage && e.xclient.message_type == wmProtocols
            && Atom(e.xclient.data.l[0]) == ping) {
            XEvent pong = e;
            pong.xclient.window = root;
            XSendEvent(d, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &pong);
            XFlush(d);
        } else if (e.type == Expose) {
            XFillRectangle(d, w, gc, e.xexpose.x, e.xexpose.y, unsigned(e.xexpose.width), unsigned(e.xexpose.height));
            XFlush(d);
        } else if (e.type == MapNotify) {
            XEvent activate {};
            activate.xclient.type = ClientMessage;
            activate.xclient.window = w;
            activate.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
            activate.xclient.format = 32;
            activate.xclient.data.l[0] = 2;
            XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
        } else if (e.type == KeyPress) {
            if (keyLagMs > 0)
                usleep(useconds_t(keyLagMs) * 1000);
            char buffer[8];
            KeySym sym = NoSymbol;
            XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
            const bool control = e.xkey.state & ControlMask;
            const bool shift = e.xkey.state & ShiftMask;
            const bool alt = e.xkey.state & Mod1Mask;
            if (control && (sym == XK_v || sym == XK_V)) {
                XConvertSelection(d, clipboard, utf8, pasteProperty, w, CurrentTime);
            } else if (sym == XK_F5) {
                g_clipboard = "copiato dall'utente";
                g_ownClipboard = true;
                XSetSelectionOwner(d, clipboard, w, CurrentTime);
            } else if (sym == XK_Return || sym == XK_KP_Enter) {
                g_text += shift ? "⟨S-Return⟩" : "\n";
            } else if (sym == XK_Tab) {
                g_text += '\t';
            } else if (sym == XK_BackSpace) {
                eraseLastCharacter();
            } else if (sym >= 0x01000000 && sym <= 0x0110ffff) {
                g_text += alt ? "⟨A-" : "";
                appendUtf8(unsigned(sym - 0x01000000));
                g_text += alt ? "⟩" : "";
            } else if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff)) {
                g_text += alt ? "⟨A-" : "";
                appendUtf8(unsigned(sym));
                g_text += alt ? "⟩" : "";
            }
            save();
        } else if (e.type == SelectionNotify && e.xselection.property == pasteProperty) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(
                    d, w, pasteProperty, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data)
                    == Success
                && data) {
                g_text.append(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
            save();
        } else if (e.type == SelectionClear) {
            g_ownClipboard = false;
        } else if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XSelectionEvent reply {};
            reply.type = SelectionNotify;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            reply.property = None;
            if (g_ownClipboard && r.target == targets) {
                const Atom offered[] = { targets, utf8 };
                XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 2);
                reply.property = r.property;
            } else if (g_ownClipboard && r.target == utf8) {
                XChangeProperty(d, r.requestor, r.property, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(g_clipboard.data()), int(g_clipboard.size()));
                reply.property = r.property;
            }
            XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(d);
        }
    }
}
