#include "voiceagent/DesktopScreenReads.h"

#include "core/AppContext.h"
#include "core/Injector.h"
#include "platform/Accessibility.h"
#include "platform/Clipboard.h"
#include "platform/FrontmostApplication.h"

DesktopScreenReads::DesktopScreenReads(std::shared_ptr<const Injector> injector)
    : m_injector(std::move(injector))
{
}

std::optional<QString> DesktopScreenReads::windowTitle()
{
    // The active window's title is what the window manager shows for it.
    const auto identity = m_injector->facilities().frontmost->frontmost();
    if (!identity || identity->name.isEmpty())
        return std::nullopt;
    return identity->name;
}

std::optional<QString> DesktopScreenReads::selection()
{
    // On X11 the text the user selected is the PRIMARY selection.
    auto text = m_injector->facilities().selection->text();
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> DesktopScreenReads::textBeforeCaret()
{
    return focusedTextBeforeCaret(*m_injector->facilities().accessibility);
}
