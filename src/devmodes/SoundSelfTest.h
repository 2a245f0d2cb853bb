#pragma once

#include "core/Injector.h"
#include "core/SlotInventory.h"
#include "devmodes/SelfTestKeys.h"
#include "devmodes/SelfTestLog.h"
#include "devmodes/SoundSelfTestProgram.h"
#include "platform/Clipboard.h"
#include "platform/SyntheticTyper.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Scheduler;

// Scripted uses of the dictation shortcut inside the running program (switch QUENVALE_SOUND_SELFTEST=1):
// synthetic key events go straight to the shortcut state machine, and after each scenario the moments the
// sound player really played are compared with the expected ones. One verdict line per scenario, then a
// summary line; the program keeps running afterwards.
namespace SoundSelfTest {

// What the run drives and reads in the program. Every action runs on the main thread.
struct Host {
    std::shared_ptr<SelfTestKeys> keys = std::make_shared<NullSelfTestKeys>();
    std::shared_ptr<SoundSelfTestProgram> program = std::make_shared<NullSoundSelfTestProgram>();
    std::shared_ptr<SelfTestLog> log = std::make_shared<NullSelfTestLog>();
    Scheduler* scheduler = nullptr;
    // The program's injector, which types, pastes and reads the selection through the run's held text until the
    // summary.
    std::shared_ptr<Injector> injector = std::make_shared<Injector>(Injector::Facilities {});

    // Every role, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;
};

using Millis = std::chrono::milliseconds;

// What one step of a scenario does in the program.
enum class Move {
    press, // the bare key down
    release, // the bare key up
    repress, // up and down again
    otherKey,
    hotkeyPressed,
    hotkeyReleased,
    switchOn, // the global dictation switch on
    switchOff,
    pause, // the switch off, with the pause notice forgotten so it shows again
    muteToggleSound,
    restoreToggleSound, // the toggle sound as it was at the run's start
};

struct Step {
    Millis delay; // from the scenario's start
    Move move;
};

// Does one step's move through the host; toggleSoundAtStart is what restoreToggleSound puts back.
void perform(Move move, const Host& host, bool toggleSoundAtStart);

struct Scenario {
    QString label;
    std::vector<Step> steps;
    Millis settle;
    QStringList ignore;
    QStringList expected;
};

// The nine scenarios; toggleList is the toggle sound's moment when that sound is on, else empty.
[[nodiscard]] std::vector<Scenario> scenarios(const QStringList& toggleList);

// ["a", "b"]; [] when empty.
[[nodiscard]] QString listText(const QStringList& moments);

// The received moments without the ignored ones equal the expected ones, in order.
[[nodiscard]] bool matches(const QStringList& received, const QStringList& ignore, const QStringList& expected);

// True while a run is under way: the program's own key and mouse monitors ignore real events then.
[[nodiscard]] bool isRunning();

// Where the scenarios' text goes instead of the focused application: typing and the clipboard are kept
// here for the run, so a real dictation of the run never reaches another program.
class HeldText final : public SyntheticTyper, public Clipboard {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    Result typeText(const QString& text, const Options& options) override;
    bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) override;
    std::optional<Snapshot> snapshot() override;
    std::optional<QString> text() override;
    std::optional<quint64> setText(const QString& text) override;
    bool restore(const Snapshot& snapshot) override;
    quint64 changeCount() const override;

    // Everything typed or put on the clipboard during the run, in order.
    [[nodiscard]] QStringList held() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_held;
    QString m_clipboard;
    quint64 m_changes = 0;
};

// Starts the run when switchValue is exactly "1": every scenario and the summary are scheduled at once,
// from now, and the call returns. Until the summary the host's injector types, pastes and reads the selection
// through an injector of the run over its HeldText. Returns whether it started.
bool run(const QString& switchValue, const Host& host);

} // namespace SoundSelfTest
