/*
 * Keeps at most one session and turns each event into a command or nothing. A session starts from
 * a bare Option hold or a hotkey press; a held hotkey stops on release, while a quick tap leaves
 * it hands-free until the next press. The time of the last stop outlives the session to filter key
 * bounces.
 */
#include "dictation/DictationHotkeyController.h"

namespace {
using Command = DictationHotkeyController::Command;
} // namespace

QList<Command> DictationHotkeyController::handle(Event event, double now)
{
    const bool bareHeld = m_session && m_session->origin == Origin::bare && !m_session->handsFree;
    switch (event) {
    case Event::bareOptionDown:
        if (bareOptionEnabled && !m_session) {
            m_session = Session { Origin::bare, now, std::nullopt, false, false };
            return { Command::start(StartKind::barePTT) };
        }
        return {};
    case Event::optionReleased:
        if (bareHeld) {
            const double held = now - m_session->startedAt;
            endWithStop(now);
            // With the defaults, a 0.3 s hold is cancelled and 0.45 s is transcribed. Even the
            // cancelled hold records a stop time, so a hotkeyDown right after it is ignored.
            return { held >= minBareSession ? Command::stopAndTranscribe() : Command::cancel() };
        }
        return {};
    case Event::optionChordChanged:
    case Event::otherKeyDown:
        // An early key means Option was part of another shortcut; after the grace the recording
        // goes on.
        if (bareHeld && !m_session->promoted && now - m_session->startedAt < bareCancelGrace) {
            endWithCancel();
            return { Command::cancel() };
        }
        return {};
    case Event::hotkeyDown:
    case Event::commandDown:
        if (!m_session) {
            if (event == Event::commandDown || !m_lastStopAt || now - *m_lastStopAt >= postStopGrace) {
                m_session = Session { Origin::hotkey, now, now, false, false };
                m_swallowNextHotkeyUp = false;
                return { Command::start(StartKind::hotkeyPTT) };
            }
            return {};
        }
        if (m_session->handsFree) {
            endWithStop(now);
            // The release of this same press is still to come and must have no effect.
            m_swallowNextHotkeyUp = true;
            return { Command::stopAndTranscribe() };
        }
        takeOver(now);
        return {};
    case Event::hotkeyUp:
        if (m_swallowNextHotkeyUp) {
            m_swallowNextHotkeyUp = false;
            return {};
        }
        if (m_session && m_session->origin == Origin::hotkey && !m_session->handsFree) {
            // Measured from the hotkey press, not the session start: Option at 0, hotkey at 1.0
            // and release at 1.2 is a 0.2 s tap.
            const double pressedAt = m_session->hotkeyDownAt.value_or(m_session->startedAt);
            if (now - pressedAt < tapThreshold) {
                m_session->handsFree = true;
                return {};
            }
            endWithStop(now);
            return { Command::stopAndTranscribe() };
        }
        return {};
    case Event::hotkeyKeyDuringOption:
        if (bareHeld)
            takeOver(now);
        return {};
    case Event::mouseDown:
        if (bareHeld && !m_session->promoted) {
            endWithCancel();
            return { Command::cancel() };
        }
        return {};
    }
    return {};
}

void DictationHotkeyController::reset()
{
    m_session.reset();
    m_swallowNextHotkeyUp = false;
    m_lastStopAt.reset();
}

// Once the origin is hotkey, releasing Option no longer ends the session.
void DictationHotkeyController::takeOver(double now)
{
    m_session->origin = Origin::hotkey;
    if (!m_session->hotkeyDownAt)
        m_session->hotkeyDownAt = now;
    m_session->promoted = true;
    m_session->handsFree = false;
}

void DictationHotkeyController::endWithStop(double now)
{
    m_session.reset();
    m_lastStopAt = now;
}

void DictationHotkeyController::endWithCancel()
{
    m_session.reset();
    m_lastStopAt.reset();
}
