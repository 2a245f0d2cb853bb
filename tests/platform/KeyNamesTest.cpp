/*
 * Checks the names a user sees for key combinations, built from modifier bits, from a QKeySequence
 * or from a stored label. The three routes share one form: Ctrl, Alt, Shift, Super in that order,
 * then the key, joined by plus signs. For a stored label, display gives the whole text and keyCaps
 * the same text cut into its keys, so both are checked against the same row.
 */
#include "platform/KeyNames.h"

#include "platform/KeyTable.h"

#include <QKeySequence>

#include <gtest/gtest.h>

using namespace KeyTable;

TEST(KeyNames, ShortcutsNameTheirModifiersTheLinuxWay)
{
    // The command bit is shown as Super and the option bit as Alt. Bits carry no order, so
    // "Shift+Super+Space" gets its order from the naming code. An empty key must leave no plus
    // sign at the end.
    const struct {
        const char* name;
        quint32 modifiers;
        const char* key;
        const char* expected;
    } cases[] = {
        { "bare Alt", carbonOption, "", "Alt" },
        { "Alt+Space", carbonOption, "Space", "Alt+Space" },
        { "Ctrl+Alt+K", carbonControl | carbonOption, "K", "Ctrl+Alt+K" },
        { "Super+Shift", carbonCommand | carbonShift, "Space", "Shift+Super+Space" },
        { "all four", carbonCommand | carbonShift | carbonOption | carbonControl, "V", "Ctrl+Alt+Shift+Super+V" },
        { "no modifier", 0, "F5", "F5" },
        { "terminal paste", carbonControl | carbonShift, "V", "Ctrl+Shift+V" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyNames::shortcut(c.modifiers, QString::fromUtf8(c.key)), QString::fromUtf8(c.expected));
    }
}

// A menu's Qt shortcut in the same names: Super where Qt says Meta, the platform's order.
TEST(KeyNames, QtSequencesAreNamedTheLinuxWay)
{
    // QKeySequence stores modifiers as bits, so the order of the input text is lost and has to be
    // made again. A comma can be the key itself, as in "Ctrl+,", or part the two steps of a
    // sequence, each of which is named on its own.
    const struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        { "Ctrl+Meta+V", "Ctrl+Super+V" },
        { "Meta+Space", "Super+Space" },
        { "Ctrl+Shift+Z", "Ctrl+Shift+Z" },
        { "Ctrl+,", "Ctrl+," },
        { "Alt+Shift+F4", "Alt+Shift+F4" },
        { "F5", "F5" },
        { "Ctrl+K, Ctrl+Meta+S", "Ctrl+K, Ctrl+Super+S" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(KeyNames::sequence(QKeySequence(QString::fromUtf8(c.keys))), QString::fromUtf8(c.shown));
    }
}

// Labels stored by earlier versions carry macOS glyphs; none of them reaches the user.
TEST(KeyNames, StoredGlyphLabelsAreShownWithNames)
{
    // The blank between glyphs and key may be missing, and it becomes a plus sign; blanks inside
    // the key's own name stay, so "` (backtick)" is one cap. In "Ctrl++" the last plus is the key,
    // not a separator. "Altgr" starts like a modifier but has no separator after it, so it stays
    // whole. Labels already written with names come back unchanged.
    const struct {
        const char* stored;
        const char* shown;
        QStringList caps;
    } cases[] = {
        { "⌥", "Alt", { "Alt" } },
        { "⌥ Spazio", "Alt+Spazio", { "Alt", "Spazio" } },
        { "⌃⌥ Space", "Ctrl+Alt+Space", { "Ctrl", "Alt", "Space" } },
        { "⌘⇧ Spazio", "Shift+Super+Spazio", { "Shift", "Super", "Spazio" } },
        { "⌃⌥K", "Ctrl+Alt+K", { "Ctrl", "Alt", "K" } },
        { "⌥ ` (backtick)", "Alt+` (backtick)", { "Alt", "` (backtick)" } },
        { "Ctrl+Alt+K", "Ctrl+Alt+K", { "Ctrl", "Alt", "K" } },
        { "Alt+Space", "Alt+Space", { "Alt", "Space" } },
        { "⌨122", "⌨122", { "⌨122" } },
        { "Ctrl++", "Ctrl++", { "Ctrl", "+" } },
        { "Altgr", "Altgr", { "Altgr" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(KeyNames::display(stored), QString::fromUtf8(c.shown));
        EXPECT_EQ(KeyNames::keyCaps(stored), c.caps);
        // This looks at the results themselves, apart from the table, so a glyph copied by mistake
        // into an expected value would still fail here.
        EXPECT_FALSE(KeyNames::holdsMacGlyph(KeyNames::display(stored)));
        for (const QString& cap : KeyNames::keyCaps(stored))
            EXPECT_FALSE(KeyNames::holdsMacGlyph(cap));
    }
}
