/*
 * Decides grapheme by grapheme whether typing may go on, by comparing the current focus holder
 * with the one remembered from the start. A refusal goes into the caller's result, whose grapheme
 * count also tells whether typing has begun.
 */
#include "platform/KeyboardFocusWatch.h"

KeyboardFocusWatch::KeyboardFocusWatch(KeyboardFocus& focus, bool ownWindowsChosen)
    : m_focus(focus)
    , m_ownWindowsChosen(ownWindowsChosen)
{
}

bool KeyboardFocusWatch::allowsNext(SyntheticTyper::Result& result)
{
    using Kind = KeyboardFocus::Holder::Kind;
    const auto now = m_focus.holder();
    if (!now)
        return true;
    // The count covers a start without a reading: with 3 graphemes sent and m_first empty, a
    // refusal is still focusMoved, not noReceiver.
    const bool started = m_first.has_value() || result.graphemesSent > 0;
    QString refusal;
    if (now->kind == Kind::nobody)
        refusal = started ? QStringLiteral("il focus è passato a nessuna finestra durante la scrittura")
                          : QStringLiteral("nessuna finestra ha il focus della tastiera");
    else if (now->kind == Kind::thisProgram && !m_ownWindowsChosen)
        refusal = started ? QStringLiteral("il focus è passato a una finestra di questo programma durante la scrittura")
                          : QStringLiteral("il focus è su una finestra di questo programma");
    else if (m_first && *now != *m_first) {
        stopAtMove(result);
        return false;
    }
    if (refusal.isEmpty()) {
        // Only a reading taken before anything was sent can stand for the first grapheme's window;
        // a later one might already be another window.
        if (!started)
            m_first = now;
        return true;
    }
    result.stop = started ? SyntheticTyper::Stop::focusMoved : SyntheticTyper::Stop::noReceiver;
    result.error = refusal;
    return false;
}

void KeyboardFocusWatch::stopAtMove(SyntheticTyper::Result& result)
{
    result.stop = SyntheticTyper::Stop::focusMoved;
    result.error = QStringLiteral("il focus è passato a un'altra finestra durante la scrittura");
}
