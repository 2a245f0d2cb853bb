/*
 * Builds and takes apart the key labels shown to the user. shortcut() is the one place that puts
 * modifier names in order and joins them; sequence() feeds it Qt chords, and display() feeds it
 * labels holding macOS glyphs, both after translating their modifiers to Carbon bits. keyCaps()
 * goes the other way, splitting what display() returns.
 */
#include "platform/KeyNames.h"

#include "platform/KeyTable.h"

#include <QKeySequence>

#include <array>
#include <utility>

namespace KeyNames {

namespace {

// shortcut() joins with this sign and keyCaps() splits on it, so the two cannot drift apart.
const QString& plus()
{
    static const QString sign = QStringLiteral("+");
    return sign;
}

// The macOS glyphs of the modifiers, with their Carbon bits.
constexpr std::array<std::pair<char16_t, quint32>, 4> kGlyphs { {
    { 0x2303, KeyTable::carbonControl },
    { 0x2325, KeyTable::carbonOption },
    { 0x21E7, KeyTable::carbonShift },
    { 0x2318, KeyTable::carbonCommand },
} };

// Qt's modifiers with their Carbon bits; Qt's Meta is the Super key.
constexpr std::array<std::pair<Qt::KeyboardModifier, quint32>, 4> kQtModifiers { {
    { Qt::MetaModifier, KeyTable::carbonCommand },
    { Qt::ControlModifier, KeyTable::carbonControl },
    { Qt::AltModifier, KeyTable::carbonOption },
    { Qt::ShiftModifier, KeyTable::carbonShift },
} };

} // namespace

// This name and the three below are both written by shortcut() and matched by keyCaps(), so a
// changed name takes effect in both.
QString control()
{
    return QStringLiteral("Ctrl");
}

QString alt()
{
    return QStringLiteral("Alt");
}

QString shift()
{
    return QStringLiteral("Shift");
}

QString super()
{
    return QStringLiteral("Super");
}

QString shortcut(quint32 carbonModifiers, const QString& keyName)
{
    // In the order Linux desktops write a chord: Ctrl, Alt, Shift, Super, then the key.
    QStringList parts;
    if (carbonModifiers & KeyTable::carbonControl)
        parts.append(control());
    if (carbonModifiers & KeyTable::carbonOption)
        parts.append(alt());
    if (carbonModifiers & KeyTable::carbonShift)
        parts.append(shift());
    if (carbonModifiers & KeyTable::carbonCommand)
        parts.append(super());
    // An empty name must not be appended, or the join would leave a trailing sign: "Ctrl+" instead
    // of "Ctrl".
    if (!keyName.isEmpty())
        parts.append(keyName);
    return parts.join(plus());
}

QString sequence(const QKeySequence& keys)
{
    QStringList chords;
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination chord = keys[i];
        quint32 modifiers = 0;
        for (const auto& [qt, carbon] : kQtModifiers)
            if (chord.keyboardModifiers() & qt)
                modifiers |= carbon;
        // Only the bare key goes through Qt's text; the modifiers are named by shortcut(), so Meta
        // with K becomes "Super+K".
        chords.append(shortcut(modifiers, QKeySequence(chord.key()).toString(QKeySequence::NativeText)));
    }
    return chords.join(QStringLiteral(", "));
}

QString display(const QString& label)
{
    // Returning here keeps a label without glyphs exactly as it is; the code below would trim its
    // outer spaces.
    if (!holdsMacGlyph(label))
        return label;
    quint32 modifiers = 0;
    QString rest;
    for (const QChar c : label) {
        bool glyph = false;
        for (const auto& [code, bit] : kGlyphs)
            if (c.unicode() == code) {
                // The bits carry no order, so the names follow shortcut()'s order and not the
                // label's: "⌘⇧K" becomes "Shift+Super+K".
                modifiers |= bit;
                glyph = true;
            }
        if (!glyph)
            rest += c;
    }
    return shortcut(modifiers, rest.trimmed());
}

QStringList keyCaps(const QString& label)
{
    const QString shown = display(label);
    static const QStringList names { super(), control(), alt(), shift(), QStringLiteral("fn") };
    QStringList caps;
    qsizetype at = 0;
    // Each match restarts the search through all names, so the modifiers may stand in any order.
    // "Ctrl++" gives "Ctrl" and "+", since a character follows the first sign; "Ctrl+" stays one
    // cap.
    for (bool found = true; found;) {
        found = false;
        for (const QString& name : names) {
            if (!shown.mid(at).startsWith(name))
                continue;
            const qsizetype end = at + name.size();
            // A name counts when a "+" follows it (and something after that), or when it ends the label.
            if (end == shown.size() || (shown.mid(end, 1) == plus() && end + 1 < shown.size())) {
                caps.append(name);
                at = end == shown.size() ? end : end + 1;
                found = true;
                break;
            }
        }
    }
    const QString rest = shown.mid(at).trimmed();
    if (!rest.isEmpty())
        caps.append(rest);
    // Reached with an empty or blank label, so the list always holds at least one entry.
    if (caps.isEmpty())
        caps.append(shown);
    return caps;
}

bool holdsMacGlyph(const QString& text)
{
    for (const auto& [code, bit] : kGlyphs)
        if (text.contains(QChar(code)))
            return true;
    return false;
}

} // namespace KeyNames
