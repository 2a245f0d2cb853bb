/*
 * Answers the agent card's questions about the desktop by asking the terminal router, the cursor
 * and the clipboard at each call; nothing is cached. The router is held by reference, so it must
 * outlive this object.
 */
#include "app/wiring/ProgramAgentHUDDesktop.h"

#include "agent/terminal/TerminalRouter.h"
#include "agent/terminal/TerminalTarget.h"
#include "overlay/BordoHooks.h"
#include "overlay/ScreenSpace.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

ProgramAgentHUDDesktop::ProgramAgentHUDDesktop(TerminalRouter& router)
    : m_router(router)
{
}

std::optional<QString> ProgramAgentHUDDesktop::frontmostAppID() const
{
    const auto desktop = m_router.desktop();
    const auto front = desktop ? desktop->frontmostApplication() : std::nullopt;
    return front ? front->bundleID : std::nullopt;
}

std::optional<QString> ProgramAgentHUDDesktop::terminalAppID(const TerminalIdentity& terminal) const
{
    // A host found by the router settles the answer; the program's name is tried only without one.
    if (const auto host = m_router.hostApp(TerminalTarget(terminal)))
        return host->bundleID;
    return TerminalRouter::bundleForProgram(terminal.program);
}

QPointF ProgramAgentHUDDesktop::pointerLocation() const
{
    if (const std::optional<QPointF>& simulated = BordoBench::simulatedPointer())
        return *simulated;
    // QCursor reports Qt's coordinates, so they are converted; a simulated point is returned as it
    // stands.
    return ScreenSpace::current().fromQt(QPointF(QCursor::pos()));
}

void ProgramAgentHUDDesktop::copyText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
