#pragma once

#include <QList>

#include <optional>

// Decides from key and mouse events and their monotonic times (seconds) when a dictation starts,
// stops or is thrown away. Pure: no input or output, no settings, no timers; main thread only.
class DictationHotkeyController final {
public:
    enum class Origin { bare, hotkey };
    enum class StartKind { barePTT, hotkeyPTT };
    enum class Event {
        bareOptionDown,
        optionReleased,
        optionChordChanged,
        hotkeyDown,
        // A press sent by the desktop as a command (a command line, a bus call): no hand on a key, so
        // never a bounce of the stop before it. Otherwise it is a press of the shortcut.
        commandDown,
        hotkeyUp,
        hotkeyKeyDuringOption,
        otherKeyDown,
        mouseDown,
    };
    struct Command {
        enum class Kind { start, stopAndTranscribe, cancel };
        Kind kind;
        StartKind startKind = StartKind::barePTT; // only for start
        static Command start(StartKind k) { return { Kind::start, k }; }
        static Command stopAndTranscribe() { return { Kind::stopAndTranscribe }; }
        static Command cancel() { return { Kind::cancel }; }
        bool operator==(const Command& other) const
        {
            return kind == other.kind && (kind != Kind::start || startKind == other.startKind);
        }
    };
    struct Session {
        Origin origin = Origin::bare;
        double startedAt = 0;
        std::optional<double> hotkeyDownAt;
        bool handsFree = false;
        bool promoted = false;
    };

    double tapThreshold = 0.4;
    double minBareSession = 0.45;
    double postStopGrace = 0.25;
    double bareCancelGrace = 0.6;
    bool bareOptionEnabled = true;

    // Applies one event; the list holds no command or exactly one.
    QList<Command> handle(Event event, double now);
    void reset();

    [[nodiscard]] const std::optional<Session>& session() const { return m_session; }
    [[nodiscard]] bool swallowNextHotkeyUp() const { return m_swallowNextHotkeyUp; }
    [[nodiscard]] std::optional<double> lastStopAt() const { return m_lastStopAt; }

private:
    void takeOver(double now);
    void endWithStop(double now);
    void endWithCancel();

    std::optional<Session> m_session;
    bool m_swallowNextHotkeyUp = false;
    std::optional<double> m_lastStopAt;
};
