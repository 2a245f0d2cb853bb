#!/usr/bin/python3
# qv_gtk_text_window.py READY TEXT [OUT]
# A GTK 3 window with a text entry holding TEXT (focused, caret at the end) and a password entry after it (Tab
# reaches it). READY appears once the entry has
# the keyboard focus of the active window; OUT, when given, holds the entry's text, rewritten at each change.
# GTK exposes it on the accessibility bus by itself (NO_AT_BRIDGE unset, GTK_MODULES not needed).
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def write_atomically(path, text):
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) < 3:
        return 2
    ready, text = sys.argv[1], sys.argv[2]
    out = sys.argv[3] if len(sys.argv) > 3 else None
    window = Gtk.Window(title="qv-gtk-text-window")
    window.set_default_size(600, 120)
    entry = Gtk.Entry()
    entry.set_text(text)
    password = Gtk.Entry()
    password.set_visibility(False)
    password.set_text("segreto-da-non-leggere")
    column = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    column.pack_start(entry, False, False, 0)
    column.pack_start(password, False, False, 0)
    window.add(column)
    window.connect("destroy", Gtk.main_quit)
    if out:
        entry.connect("changed", lambda e: write_atomically(out, e.get_text()))
    window.show_all()
    window.present()
    entry.grab_focus()
    entry.set_position(-1)

    def poll():
        if not (window.is_active() and entry.has_focus()):
            window.present()
            entry.grab_focus()
            entry.set_position(-1)
            return True
        write_atomically(ready, "ready\n")
        return False

    GLib.timeout_add(100, poll)
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
