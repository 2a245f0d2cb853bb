/*
 * Checks how the stored settings become a shortcut and how two managers share one set of global
 * hot keys. The current shortcut is read from the user defaults each time it is asked for, so a
 * test plants values and then looks at the key code, modifier bits, label and key caps.
 * Registration goes through a fake that can press keys and refuse combinations. The defaults
 * belong to the whole process, so they are wiped after each test.
 */
#include "core/SettingsKeys.h"
#include "dictation/HotKeyManager.h"

#include "platform/Facility.h"
#include "platform/KeyTable.h"
#include "platform/UserDefaults.h"
#include "support/FakeGlobalHotKeys.h"
#include "support/PlantedDefaults.h"

#include <gtest/gtest.h>

namespace {
// The wipe runs even if a test stops at a fatal assertion, so a planted preset cannot change the
// shortcut the next test sees.
class HotKeyManagerTest : public ::testing::Test {
protected:
    void TearDown() override { UserDefaults::standard().removeAll(); }
    UserDefaults& defaults() { return UserDefaults::standard(); }
};
} // namespace

// Settings that cannot be used, such as an unknown preset or a custom key code of -1, fall back to
// Alt+Space instead of leaving the user without a shortcut.
TEST_F(HotKeyManagerTest, CurrentHotKeyFromDefaults)
{
    // Holds the raw settings to plant and the four parts of the shortcut they must produce.
    struct Row {
        const char* name;
        QVariantMap stored;
        quint32 keyCode;
        quint32 modifiers;
        QString label;
        QStringList caps;
    };
    // Modifier bits add up: 0x1800 is 0x1000 for Ctrl with 0x800 for Alt. In the last row Caps
    // Lock is among the stored flags but adds nothing to 0x1100, and the stored symbols come out
    // as Ctrl and Super. A custom key without a label is shown by its number, as with 122.
    const QList<Row> rows = {
        { "nothing stored: opt-space", {}, 49, 0x800, QStringLiteral("Alt+Spazio"),
            { QStringLiteral("Alt"), QStringLiteral("Spazio") } },
        { "unknown preset id: opt-space", { { SettingsKeys::hotkeyPreset.name(), QStringLiteral("nope") } }, 49, 0x800,
            QStringLiteral("Alt+Spazio"), { QStringLiteral("Alt"), QStringLiteral("Spazio") } },
        { "custom without key code: opt-space",
            { { SettingsKeys::hotkeyPreset.name(), QStringLiteral("custom") },
                { SettingsKeys::hotkeyCustomKeyCode.name(), -1 } },
            49, 0x800, QStringLiteral("Alt+Spazio"), { QStringLiteral("Alt"), QStringLiteral("Spazio") } },
        { "ctrl-opt-space", { { SettingsKeys::hotkeyPreset.name(), QStringLiteral("ctrl-opt-space") } }, 49, 0x1800,
            QStringLiteral("Ctrl+Alt+Spazio"), { QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Spazio") } },
        { "backtick", { { SettingsKeys::hotkeyPreset.name(), QStringLiteral("opt-backtick") } }, 50, 0x800,
            QStringLiteral("Alt+` (backtick)"), { QStringLiteral("Alt"), QStringLiteral("` (backtick)") } },
        { "custom F1 without label",
            { { SettingsKeys::hotkeyPreset.name(), QStringLiteral("custom") },
                { SettingsKeys::hotkeyCustomKeyCode.name(), 122 } },
            122, 0, QStringLiteral("⌨122"), { QStringLiteral("⌨122") } },
        { "custom with label and flags",
            { { SettingsKeys::hotkeyPreset.name(), QStringLiteral("custom") },
                { SettingsKeys::hotkeyCustomKeyCode.name(), 2 },
                { SettingsKeys::hotkeyCustomModifiers.name(),
                    qint64(KeyTable::flagControl | KeyTable::flagCommand | KeyTable::flagCapsLock) },
                { SettingsKeys::hotkeyCustomLabel.name(), QStringLiteral("⌃⌘ D") } },
            2, 0x1100, QStringLiteral("Ctrl+Super+D"), { QStringLiteral("Ctrl"), QStringLiteral("Super"), QStringLiteral("D") } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows leave different keys behind, and a custom label from one would otherwise show up in
        // another.
        defaults().removeAll();
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it)
            plantStoredValue(defaults(), it.key(), it.value());
        const auto current = HotKeyManager::currentHotKey();
        EXPECT_EQ(current.keyCode, row.keyCode);
        EXPECT_EQ(current.modifiers, row.modifiers);
        EXPECT_EQ(current.label, row.label);
        EXPECT_EQ(current.keyCaps, row.caps);
    }
}

// A function key may serve alone, but a key used for typing, such as the space bar, needs a real
// modifier or it could no longer be typed.
TEST_F(HotKeyManagerTest, CustomKeyValidityAndPresets)
{
    EXPECT_TRUE(HotKeyManager::isValidCustomHotKey(96, 0)); // F5
    EXPECT_FALSE(HotKeyManager::isValidCustomHotKey(49, 0));
    EXPECT_TRUE(HotKeyManager::isValidCustomHotKey(49, KeyTable::flagControl));
    // Caps Lock and fn do not count as modifiers here, even together.
    EXPECT_FALSE(HotKeyManager::isValidCustomHotKey(49, KeyTable::flagCapsLock | KeyTable::flagFunction));
    // A negative key code means that no key is set, and a modifier does not make it valid.
    EXPECT_FALSE(HotKeyManager::isValidCustomHotKey(-1, KeyTable::flagControl));
    const auto en = HotKeyManager::hotKeyPresets(QStringLiteral("en"));
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(en.size(), 4);
    EXPECT_EQ(en[0].id, QStringLiteral("opt-space"));
    EXPECT_EQ(en[2].label, QStringLiteral("Shift+Super+Space"));
    // Shift and Super together, 0x200 and 0x100.
    EXPECT_EQ(en[2].modifiers, 0x300u);
    EXPECT_EQ(HotKeyManager::keyCaps(QStringLiteral("fn+Alt+X")),
        (QStringList { QStringLiteral("fn"), QStringLiteral("Alt"), QStringLiteral("X") }));
}

// Both managers sit on the same fake, as they would on one desktop, and are told apart by their
// ids. The test goes from delivery of key events to a combination held elsewhere, and then to a
// clash between the two.
TEST_F(HotKeyManagerTest, TwoManagersAnswerOnlyTheirOwnShortcutAndConflictsAreRefused)
{
    auto keys = std::make_shared<FakeGlobalHotKeys>();
    HotKeyManager dictation(HotKeyManager::dictationHotKeyId, keys);
    HotKeyManager agent(HotKeyManager::voiceToAgentHotKeyId, keys);
    QStringList calls;
    QObject::connect(&dictation, &HotKeyManager::keyDown, [&] { calls << QStringLiteral("dictation down"); });
    QObject::connect(&dictation, &HotKeyManager::keyUp, [&] { calls << QStringLiteral("dictation up"); });
    QObject::connect(&agent, &HotKeyManager::keyDown, [&] { calls << QStringLiteral("agent down"); });
    // Nothing is stored yet, so this registers the default, key 49 with 0x800, which does not
    // clash with the agent's.
    ASSERT_TRUE(dictation.installHotKey());
    ASSERT_TRUE(agent.registerHotKey(40, 0x1800));
    keys->press(HotKeyManager::voiceToAgentHotKeyId);
    keys->press(HotKeyManager::dictationHotKeyId);
    keys->release(HotKeyManager::dictationHotKeyId);
    // One entry per event and no extra ones, so neither manager reacted to the other's id.
    EXPECT_EQ(calls,
        (QStringList {
            QStringLiteral("agent down"), QStringLiteral("dictation down"), QStringLiteral("dictation up") }));

    // Marks the combination as held by another program; the preset chosen next asks for exactly
    // this pair.
    keys->taken.insert({ 49, 0x1800 });
    writeSetting(UserDefaults::standard(), SettingsKeys::hotkeyPreset, QStringLiteral("ctrl-opt-space"));
    EXPECT_FALSE(dictation.installHotKey());
    EXPECT_FALSE(keys->registered.contains(HotKeyManager::dictationHotKeyId)); // the old one is gone too

    // The agent's shortcut is the one the dictation asks for: refused, and the agent keeps it.
    keys->taken.clear();
    writeSetting(UserDefaults::standard(), SettingsKeys::hotkeyPreset, QStringLiteral("opt-space"));
    // Succeeds now that the pair is free, and gives the dictation a shortcut again after the
    // refusal.
    ASSERT_TRUE(dictation.installHotKey());
    // The dictation took this pair just before, so the agent's request is the one turned down.
    EXPECT_FALSE(agent.registerHotKey(49, 0x800));
    agent.unregisterHotKey();
    // Unregistering goes by id, so the agent giving up its own entry leaves the dictation's in
    // place.
    EXPECT_EQ(keys->registered.value(HotKeyManager::dictationHotKeyId), qMakePair(49u, 0x800u));
}
