#include "voiceagent/DesktopScreenReads.h"

#include "core/AppContext.h"
#include "platform/Clipboard.h"
#include "platform/FrontmostApplication.h"

DesktopScreenReads::DesktopScreenReads(std::shared_ptr<FrontmostApplication> frontmost)
    : m_frontmost(std::move(frontmost))
{
}

std::optional<QString> DesktopScreenReads::windowTitle()
{
    // The active window's title is what the window manager shows for it.
    const auto identity = m_frontmost->frontmost();
    if (!identity || identity->name.isEmpty())
        return std::nullopt;
    return identity->name;
}

std::optional<QString> DesktopScreenReads::selection()
{
    // On X11 the text the user selected is the PRIMARY selection.
    auto text = PrimarySelection::get()->text();
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> DesktopScreenReads::textBeforeCaret()
{
    return focusedTextBeforeCaret();
}
