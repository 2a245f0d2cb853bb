// The sound self-test's schedule, checks and verdict lines, on a manual clock with a scripted player, and
// the typer and clipboard it holds for the run.
#include "core/SettingsKeys.h"
#include "devmodes/ProgramDeveloperModes.h"
#include "devmodes/SoundSelfTest.h"

#include "platform/UserDefaults.h"
#include "support/ManualClock.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A program stand-in: every action is written down with the time it ran, the player plays what the
// script says the program would play for it, and the settings are a map.
struct FakeProgram : SelfTestKeys, SoundSelfTestProgram, SelfTestLog {
    ManualClock clock;
    QStringList lines;
    QStringList actions;
    QStringList played;
    QMap<QString, bool> defaults;
    bool dictationOn = true;
    // What the player plays when an action runs (by the action's name).
    QMap<QString, QStringList> playsOn;

    void act(const QString& name)
    {
        actions.append(QStringLiteral("%1@%2").arg(name).arg(clock.uptime().count() - 1000));
        played += playsOn.value(name);
    }

    void sendBarePress() override { act(QStringLiteral("press")); }
    void sendBareRelease() override { act(QStringLiteral("release")); }
    void bareOptionPressed() override { act(QStringLiteral("bareOption")); }
    void hotkeyPressed() override { act(QStringLiteral("hotkeyDown")); }
    void hotkeyReleased() override { act(QStringLiteral("hotkeyUp")); }
    void sendHotkeyUpThenBareRelease() override { act(QStringLiteral("hotkeyUpThenRelease")); }
    void sendOtherKey() override { act(QStringLiteral("other")); }
    void forgetPauseNotice() override { act(QStringLiteral("forget")); }
    void setGlobalDictationEnabled(bool on) override
    {
        act(on ? QStringLiteral("on") : QStringLiteral("off"));
        if (on != dictationOn && defaults.value(SettingsKeys::toggleSoundEnabled.name(), true))
            played.append(QStringLiteral("toggle-globale"));
        dictationOn = on;
    }
    bool defaultsBool(const BoolSetting& setting) override
    {
        return defaults.value(setting.name(), setting.defaultValue);
    }
    void setDefaultsBool(const BoolSetting& setting, bool value) override { defaults[setting.name()] = value; }
    QStringList playedMoments() override { return played; }
    void clearPlayedMoments() override { played.clear(); }
    void line(const QString& text) override { lines.append(text); }

    // The run's roles, all this stand-in, which the test keeps alive.
    SoundSelfTest::Host host()
    {
        const std::shared_ptr<FakeProgram> self(std::shared_ptr<void>(), this);
        return { self, self, self, &clock };
    }
};

// The program's key path learns through its developer-modes role that the run drives the shortcut: from the
// start to the summary, and not before or after.
TEST(SoundSelfTest, theProgramsDeveloperModesDriveTheShortcutWhileTheRunIsUnderWay)
{
    const ProgramDeveloperModes modes;
    FakeProgram program;
    EXPECT_FALSE(modes.drivesShortcut());
    ASSERT_TRUE(SoundSelfTest::run(QStringLiteral("1"), program.host()));
    EXPECT_TRUE(modes.drivesShortcut());
    program.clock.advance(27500ms);
    ASSERT_TRUE(program.lines.last().startsWith(QStringLiteral("SUONI SELFTEST: fine")));
    EXPECT_FALSE(modes.drivesShortcut());
}

TEST(SoundSelfTest, onlyExactlyOneStartsTheRun)
{
    for (const char* value : { "", "true", "yes", "01", " 1" }) {
        FakeProgram program;
        EXPECT_FALSE(SoundSelfTest::run(QString::fromLatin1(value), program.host())) << value;
        EXPECT_EQ(program.clock.pending(), 0u) << value;
        EXPECT_TRUE(program.lines.isEmpty()) << value;
    }
}

// The program plays what each scenario expects: every verdict is PASS, the checks fall at the times of the
// table, the mute scenario puts the toggle sound back, and the summary comes at 27.5 s.
TEST(SoundSelfTest, aProgramThatPlaysTheRightMomentsPassesEveryScenarioOnSchedule)
{
    // E's dictation: confirmed while still held, ended at the release, with an error the check ignores.
    struct DictatingProgram final : FakeProgram {
        int presses = 0; // E's press is the fifth
        void sendBarePress() override
        {
            ++presses;
            act(QStringLiteral("press"));
            if (presses == 5)
                played.append(QStringLiteral("dettatura-confermata"));
        }
        void sendBareRelease() override
        {
            act(QStringLiteral("release"));
            if (presses == 5)
                played += QStringList { QStringLiteral("errore-dettatura"), QStringLiteral("dettatura-conclusa") };
        }
    } program;
    program.defaults[SettingsKeys::holdOptionToDictate.name()] = false;
    const SoundSelfTest::Host host = program.host();
    ASSERT_TRUE(SoundSelfTest::run(QStringLiteral("1"), host));
    EXPECT_TRUE(SoundSelfTest::isRunning());
    ASSERT_EQ(program.lines.value(0), QStringLiteral("SUONI SELFTEST: avvio (bareOption=false, suoni=true)"));

    program.clock.advance(27499ms);
    EXPECT_TRUE(SoundSelfTest::isRunning());
    EXPECT_FALSE(program.lines.last().startsWith(QStringLiteral("SUONI SELFTEST: fine")));
    program.clock.advance(1ms);
    EXPECT_FALSE(SoundSelfTest::isRunning());
    EXPECT_EQ(program.lines.last(), QStringLiteral("SUONI SELFTEST: fine — TUTTO PASS"));

    const QStringList verdicts = program.lines.filter(QStringLiteral("]: atteso"));
    ASSERT_EQ(verdicts.size(), 9) << program.lines.join(u'\n').toStdString();
    EXPECT_EQ(verdicts[0], QStringLiteral("SUONI SELFTEST [A flick 50ms]: atteso [], ricevuto [] — PASS"));
    // The ignored moment is not held against E, and is still written among the received ones.
    EXPECT_EQ(verdicts[4],
        QStringLiteral("SUONI SELFTEST [E dettatura vera]: atteso [\"dettatura-confermata\", \"dettatura-conclusa\"], "
                       "ricevuto [\"dettatura-confermata\", \"errore-dettatura\", \"dettatura-conclusa\"] — PASS"));
    EXPECT_EQ(verdicts[6],
        QStringLiteral("SUONI SELFTEST [G in pausa]: atteso [\"toggle-globale\", \"toggle-globale\"], ricevuto "
                       "[\"toggle-globale\", \"toggle-globale\"] — PASS"));
    EXPECT_EQ(verdicts[8], QStringLiteral("SUONI SELFTEST [H interruttore muto]: atteso [], ricevuto [] — PASS"));
    EXPECT_TRUE(program.defaults.value(SettingsKeys::toggleSoundEnabled.name()));
    EXPECT_TRUE(program.dictationOn);

    // Steps at the scenario's start plus their delays: A at 1 s, E at 9.1 s, G2's re-presses, H's switch.
    for (const char* step : { "press@1000", "release@1050", "press@9100", "release@10300", "hotkeyDown@13175",
             "hotkeyUp@13300", "forget@19200", "release@20400", "press@20400", "release@21300", "press@21300",
             "on@22400", "off@24700", "on@25300" })
        EXPECT_TRUE(program.actions.contains(QString::fromLatin1(step))) << step << "\n"
                                                                         << program.actions.join(u' ').toStdString();
}

// A sound that should not be there fails its scenario and the summary counts it; a late sound from the
// scenario before is dropped at the next one's start.
TEST(SoundSelfTest, anUnexpectedSoundFailsItsScenarioAndTheSummaryCountsIt)
{
    FakeProgram program;
    program.playsOn[QStringLiteral("other")] = { QStringLiteral("dettatura-confermata") };
    ASSERT_TRUE(SoundSelfTest::run(QStringLiteral("1"), program.host()));
    program.clock.advance(8500ms); // D's check
    EXPECT_EQ(program.lines.last(),
        QStringLiteral("SUONI SELFTEST [D option+tasto]: atteso [], ricevuto [\"dettatura-confermata\"] — FAIL"));
    program.played.append(QStringLiteral("dettatura-conclusa")); // late, after D's check
    program.clock.advance(19000ms);
    const QStringList verdicts = program.lines.filter(QStringLiteral("]: atteso"));
    ASSERT_EQ(verdicts.size(), 9);
    // E's start dropped the late sound; this program plays nothing for E, which fails too.
    EXPECT_EQ(verdicts[4],
        QStringLiteral("SUONI SELFTEST [E dettatura vera]: atteso [\"dettatura-confermata\", \"dettatura-conclusa\"], "
                       "ricevuto [] — FAIL"));
    EXPECT_EQ(program.lines.last(), QStringLiteral("SUONI SELFTEST: fine — 2 FAIL"));
}

// With the toggle sound off at the start the paused scenarios expect silence; H still mutes and then puts
// back the value it found (off).
TEST(SoundSelfTest, withTheToggleSoundOffThePausedScenariosExpectNothing)
{
    FakeProgram program;
    program.defaults[SettingsKeys::toggleSoundEnabled.name()] = false;
    ASSERT_TRUE(SoundSelfTest::run(QStringLiteral("1"), program.host()));
    program.clock.advance(28s);
    const QStringList verdicts = program.lines.filter(QStringLiteral("]: atteso"));
    ASSERT_EQ(verdicts.size(), 9);
    EXPECT_EQ(verdicts[6], QStringLiteral("SUONI SELFTEST [G in pausa]: atteso [], ricevuto [] — PASS"));
    EXPECT_EQ(verdicts[7],
        QStringLiteral("SUONI SELFTEST [G2 in pausa, avviso non ripetuto]: atteso [], ricevuto [] — PASS"));
    EXPECT_FALSE(program.defaults.value(SettingsKeys::toggleSoundEnabled.name(), true));
    EXPECT_TRUE(program.dictationOn);
}

// During the run text that the program's injector would type or paste is held by the test, never sent to the
// focused application, and the selection the injector's readers see is the held text; the injector's own typer,
// clipboard and selection come back with the summary. The process-wide selection is never swapped.
TEST(SoundSelfTest, theRunHoldsTypingAndTheClipboardAndGivesThemBackAtTheEnd)
{
    const auto typer = SyntheticTyper::makeNull();
    const auto clipboard = Clipboard::makeNull();
    const auto selection = Clipboard::makeNull();
    const auto installedSelection = PrimarySelection::get();
    FakeProgram program;
    SoundSelfTest::Host host = program.host();
    host.injector = std::make_shared<Injector>(Injector::Facilities { nullptr, nullptr, typer, clipboard, selection });
    ASSERT_TRUE(SoundSelfTest::run(QStringLiteral("1"), host));
    // A second start while one runs does nothing.
    EXPECT_FALSE(SoundSelfTest::run(QStringLiteral("1"), host));

    const auto held = std::dynamic_pointer_cast<SoundSelfTest::HeldText>(host.injector->facilities().typer);
    ASSERT_TRUE(held);
    EXPECT_EQ(std::dynamic_pointer_cast<SoundSelfTest::HeldText>(host.injector->facilities().clipboard), held);
    EXPECT_EQ(std::dynamic_pointer_cast<SoundSelfTest::HeldText>(host.injector->facilities().selection), held);
    EXPECT_EQ(PrimarySelection::get(), installedSelection);
    EXPECT_EQ(host.injector->typeText(QStringLiteral("Ciao mondo"), std::nullopt, false), std::nullopt);
    host.injector->setClipboard(QStringLiteral("incollato"));
    EXPECT_EQ(held->held(), (QStringList { QStringLiteral("Ciao mondo"), QStringLiteral("incollato") }));

    program.clock.advance(28s);
    EXPECT_EQ(host.injector->facilities().typer, typer);
    EXPECT_EQ(host.injector->facilities().clipboard, clipboard);
    EXPECT_EQ(host.injector->facilities().selection, selection);
    EXPECT_EQ(PrimarySelection::get(), installedSelection);
    EXPECT_TRUE(program.lines.contains(
        QStringLiteral("SUONI SELFTEST: 2 testi trattenuti, nessuno scritto nell'applicazione in primo piano")));
}

} // namespace
