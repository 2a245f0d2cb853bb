/*
 * Checks two lookup tables: one turns Mac key codes and Carbon modifier bits into X11 keysyms and
 * modifiers, the other adds Linux application ids to a list of Mac ones. Where a key code has a
 * keysym, the reverse lookup must lead back to the same code.
 */
#include "platform/AppIdentityTable.h"
#include "platform/KeyTable.h"

#include <gtest/gtest.h>

TEST(KeyTable, StoredShortcutsMapToX11)
{
    struct Row {
        quint32 macKeyCode;
        std::optional<quint32> keysym;
    };
    const QList<Row> rows = {
        {49, 0x20}, // Space
        {50, 0x60}, // grave
        {0, 'a'},   {9, 'v'},   {36, 0xff0d}, {48, 0xff09}, {51, 0xff08},
        {122, 0xffbe}, // F1
        {90, 0xffd1},  // F20
        {125, 0xff54}, // Down
        {52, std::nullopt}, // no key there on ANSI keyboards
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.macKeyCode);
        EXPECT_EQ(KeyTable::keysymForMacKeyCode(row.macKeyCode), row.keysym);
        if (row.keysym) {
            EXPECT_EQ(KeyTable::macKeyCodeForKeysym(*row.keysym), row.macKeyCode);
        }
    }
    EXPECT_EQ(KeyTable::macKeyCodeForKeysym('D'), 2u);
    EXPECT_EQ(KeyTable::x11ModifiersForCarbon(0x800), KeyTable::x11Alt);
    // 0x1800 is 0x800 for Alt plus 0x1000 for Control; the bits are translated one by one and
    // combined.
    EXPECT_EQ(KeyTable::x11ModifiersForCarbon(0x1800), KeyTable::x11Alt | KeyTable::x11Control);
    EXPECT_EQ(KeyTable::x11ModifiersForCarbon(0x300), KeyTable::x11Super | KeyTable::x11Shift);
}

TEST(AppIdentityTable, MacRowsKeepTheirPlaceAndGainLinuxOnes)
{
    const auto all = AppIdentityTable::withLinuxIds({QStringLiteral("com.apple.terminal"), QStringLiteral("net.kovidgoyal.kitty")});
    EXPECT_EQ(all.mid(0, 2), (QStringList {QStringLiteral("com.apple.terminal"), QStringLiteral("net.kovidgoyal.kitty")}));
    EXPECT_TRUE(all.contains(QStringLiteral("org.gnome.terminal")));
    EXPECT_TRUE(all.contains(QStringLiteral("kitty")));
    // The given list has no plain kitty, and the check for contains would not notice it added
    // twice.
    EXPECT_EQ(all.count(QStringLiteral("kitty")), 1);
    // The Mac id is found whatever its case.
    EXPECT_TRUE(AppIdentityTable::linuxIdsFor(QStringLiteral("COM.MICROSOFT.VSCODE")).contains(QStringLiteral("code")));
    EXPECT_TRUE(AppIdentityTable::linuxIdsFor(QStringLiteral("com.example.none")).isEmpty());
}
