#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QKeySequence;

// How this platform names keys and shortcuts for the user: "Alt", "Ctrl", "Super", "Shift", joined by "+"
// ("Ctrl+Alt+K"). Every view and text that shows a key goes through here, so no macOS glyph reaches a user.
namespace KeyNames {

[[nodiscard]] QString control();
[[nodiscard]] QString alt();
[[nodiscard]] QString shift();
[[nodiscard]] QString super();

// The modifiers of a Carbon mask (as the defaults keep them) in this platform's order, Super, Ctrl, Alt,
// Shift, joined by "+" with the key's name; only the modifiers when the key name is empty.
[[nodiscard]] QString shortcut(quint32 carbonModifiers, const QString& keyName);

// A Qt key sequence (a menu entry's shortcut) in the same names: Qt's own text calls Super "Meta". Several
// chords are joined by ", ".
[[nodiscard]] QString sequence(const QKeySequence& keys);

// A label as this platform shows it. Labels stored by earlier versions carry the macOS glyphs ("⌃⌥ Spazio",
// "⌘⇧K", "⌥"): their modifiers become names joined by "+" in front of the rest ("Ctrl+Alt+Spazio"). A label
// already in this platform's form comes back unchanged.
[[nodiscard]] QString display(const QString& label);

// The key caps of a label: each leading modifier name a cap of its own, the rest (trimmed) one cap; the label
// itself when nothing else is found. "Ctrl+Alt+K" gives "Ctrl", "Alt", "K"; "Alt" gives "Alt".
[[nodiscard]] QStringList keyCaps(const QString& label);

// Whether a text holds a macOS key glyph (⌘ ⌥ ⌃ ⇧) that must not reach the user.
[[nodiscard]] bool holdsMacGlyph(const QString& text);

} // namespace KeyNames
