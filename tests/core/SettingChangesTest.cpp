/*
 * Checks that a subscriber to one setting is called with the new value when that setting changes,
 * after the store holds it and for as long as its context object lives. The cases write through
 * the ordinary setters and look at the results straight away, without running an event loop, so
 * the calls must arrive during the write itself.
 */
#include "core/SettingChanges.h"

#include "core/AccountScope.h"
#include "core/Settings.h"

#include "DefaultsFixture.h"
#include "platform/UserDefaults.h"

#include <QObject>

#include <functional>
#include <optional>

class SettingChanges : public DefaultsFixture { };

namespace {
// What each subscriber heard, in order.
struct Heard {
    QList<bool> dictationSwitch;
    QList<double> overlayScale;
    QList<qint64> dictationCount;
};
} // namespace

// Each subscriber hears its own key's change with the new value, and nothing of the others'; a
// per-account key is heard for the signed-in account's copy and at a change of account, not for another
// account's copy.
TEST_F(SettingChanges, ASubscriberHearsItsOwnKeyOnly)
{
    QObject context;
    Heard heard;
    onSettingChanged(
        defaults(), SettingsKeys::dictationEnabled, &context, [&](bool on) { heard.dictationSwitch.append(on); });
    onSettingChanged(
        defaults(), SettingsKeys::overlayScale, &context, [&](double scale) { heard.overlayScale.append(scale); });
    onSettingChanged(
        defaults(), SettingsKeys::dictationCount, &context, [&](qint64 count) { heard.dictationCount.append(count); });
    // The scope of the account that a later row signs in to, so its count can be written while
    // another account is signed in.
    const QString otherScope = accountScope(QStringLiteral("utente-b"), std::nullopt);

    // The rows share one store and depend on their order. Signing in as utente-a reports 0, the
    // default of a count not yet written; 9 is then stored for utente-b in silence, and heard only
    // when that account signs in. Removing the switch reports its default, true, which is a change
    // because the first row stored false.
    const struct {
        const char* what;
        std::function<void()> change;
        QList<bool> dictationSwitch;
        QList<double> overlayScale;
        QList<qint64> dictationCount;
    } rows[] = {
        { "the dictation switch", [] { setDictationEnabled(UserDefaults::standard(), false); }, { false }, {}, {} },
        { "the overlay's scale", [] { writeSetting(UserDefaults::standard(), SettingsKeys::overlayScale, 1.5); }, {}, { 1.5 }, {} },
        { "another key", [] { writeSetting(UserDefaults::standard(), SettingsKeys::overlayScreen, qint64(2)); }, {}, {}, {} },
        { "signing in", [] { writeSetting(UserDefaults::standard(), SettingsKeys::authUserId, QStringLiteral("utente-a")); }, {}, {}, { 0 } },
        { "the count", [] { setDictationCount(UserDefaults::standard(), 7); }, {}, {}, { 7 } },
        { "another account's count",
            [&] { writeSetting(defaults(), inScope(SettingsKeys::dictationCount, otherScope), qint64(9)); }, {}, {},
            {} },
        { "a switch of account", [] { writeSetting(UserDefaults::standard(), SettingsKeys::authUserId, QStringLiteral("utente-b")); }, {}, {},
            { 9 } },
        { "the switch removed", [] { removeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled); }, { true }, {}, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Emptied before each change, so the three lists hold only what this row caused, and an
        // empty expected list proves silence.
        heard = {};
        row.change();
        EXPECT_EQ(heard.dictationSwitch, row.dictationSwitch);
        EXPECT_EQ(heard.overlayScale, row.overlayScale);
        EXPECT_EQ(heard.dictationCount, row.dictationCount);
    }
}

// The value heard is the one stored: a subscriber that reads the store again finds the same.
TEST_F(SettingChanges, TheChangeIsHeardAfterTheValueIsStored)
{
    QObject context;
    // Starts empty, and an empty optional never equals false, so the check also fails if the
    // subscriber is not called at all.
    std::optional<bool> storedWhenHeard;
    onSettingChanged(defaults(), SettingsKeys::dictationEnabled, &context,
        [&](bool) { storedWhenHeard = readSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled); });
    setDictationEnabled(UserDefaults::standard(), false);
    EXPECT_EQ(storedWhenHeard, false);
}

// A subscriber gone hears nothing more.
TEST_F(SettingChanges, TheConnectionEndsWithItsContext)
{
    // Lives outside the inner block because the callback refers to it and it is read after the
    // context is gone.
    int heard = 0;
    {
        QObject context;
        onSettingChanged(defaults(), SettingsKeys::overlayScale, &context, [&](double) { ++heard; });
        writeSetting(UserDefaults::standard(), SettingsKeys::overlayScale, 2.0);
    }
    writeSetting(UserDefaults::standard(), SettingsKeys::overlayScale, 3.0);
    // Only the write of 2.0 counts; 3.0 comes after the context's end.
    EXPECT_EQ(heard, 1);
}
