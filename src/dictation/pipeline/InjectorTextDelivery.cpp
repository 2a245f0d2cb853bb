#include "dictation/pipeline/InjectorTextDelivery.h"

#include "dictation/PlaceholderHiding.h"
#include "platform/FrontmostApplication.h"

InjectorTextDelivery::InjectorTextDelivery(std::shared_ptr<Injector> injector)
    : m_injector(std::move(injector))
{
}

bool InjectorTextDelivery::accessibilityTrusted() const
{
    // No accessibility permission gates synthetic typing on X11; where typing cannot happen the
    // injector says so and the text goes to the clipboard.
    return true;
}

std::optional<Injector::Block> InjectorTextDelivery::injectionBlock(const std::optional<QString>& target)
{
    return m_injector->injectionBlock(target);
}

std::optional<Injector::Block> InjectorTextDelivery::typeText(
    const QString& text, const std::optional<QString>& target, bool shiftReturn)
{
    return m_injector->typeText(text, target, shiftReturn);
}

std::optional<quint64> InjectorTextDelivery::targetWindow()
{
    const auto app = m_injector->facilities().frontmost->frontmost();
    if (!app || app->windowId == 0)
        return std::nullopt;
    // The X server gives a closed client's ids to the next client: a new terminal's window can have the id of
    // the one just closed. Its process tells them apart.
    return app->windowId ^ (quint64(app->pid) << 40);
}

void InjectorTextDelivery::setClipboard(const QString& text)
{
    m_injector->setClipboard(text);
}

void InjectorTextDelivery::removePlaceholderSpace(const std::optional<QString>& target, const QString& reason)
{
    PlaceholderHiding::removePlaceholderSpace(*m_injector, target, reason);
}
