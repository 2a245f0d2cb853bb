/*
 * Passes each question straight to the notch overlay held by reference and stores no answer, so
 * callers get the overlay's reply of that moment.
 */
#include "agent/hud/NotchOverlayWingsView.h"

#include "overlay/notch/NotchOverlay.h"

NotchOverlayWingsView::NotchOverlayWingsView(NotchOverlay& notch)
    : m_notch(notch)
{
}

std::optional<NotchScreen> NotchOverlayWingsView::targetScreen()
{
    return m_notch.targetScreen();
}

QString NotchOverlayWingsView::diagnosticLine() const
{
    return m_notch.diagnosticLine();
}

bool NotchOverlayWingsView::tracesMoves() const
{
    return m_notch.tracesMoves();
}
