/*
 * Connects a dictation with the application it is meant for, using the injector's desktop
 * facilities. It reads the text before the caret and the writing style, and has PlaceholderHiding
 * type and remove the placeholder space through the same injector.
 */
#include "dictation/pipeline/DesktopDictationTarget.h"

#include "core/AppContext.h"
#include "core/Injector.h"
#include "dictation/PlaceholderHiding.h"
#include "personalization/StyleFormatting.h"
#include "platform/Accessibility.h"
#include "platform/FrontmostApplication.h"

DesktopDictationTarget::DesktopDictationTarget(std::shared_ptr<Injector> injector)
    : m_injector(std::move(injector))
{
}

std::optional<QString> DesktopDictationTarget::textBeforeCaret() const
{
    return focusedTextBeforeCaret(*m_injector->facilities().accessibility);
}

StyleCategory DesktopDictationTarget::styleCategory(const std::optional<QString>& target) const
{
    return StyleFormatting::categoryForBundleID(target);
}

std::optional<QString> DesktopDictationTarget::voiceToAgentPlan(const std::optional<QString>&)
{
    return std::nullopt;
}

void DesktopDictationTarget::typePlaceholderSpace(bool caretFallback)
{
    // An unknown frontmost application is passed on as no id at all, so it cannot be mistaken for
    // an application whose id is empty.
    const auto front = m_injector->facilities().frontmost->frontmost();
    PlaceholderHiding::typePlaceholderSpace(
        *m_injector, front ? std::optional(front->appId) : std::nullopt, caretFallback);
}

void DesktopDictationTarget::removePlaceholderSpace(const std::optional<QString>& target, const QString& reason)
{
    PlaceholderHiding::removePlaceholderSpace(*m_injector, target, reason);
}
