#include "dictation/pipeline/DesktopDictationTarget.h"

#include "core/AppContext.h"
#include "dictation/PlaceholderHiding.h"
#include "personalization/StyleFormatting.h"

std::optional<QString> DesktopDictationTarget::textBeforeCaret() const
{
    return focusedTextBeforeCaret();
}

StyleCategory DesktopDictationTarget::styleCategory(const std::optional<QString>& target) const
{
    return StyleFormatting::categoryForBundleID(target);
}

std::optional<QString> DesktopDictationTarget::voiceToAgentPlan(const std::optional<QString>&)
{
    return std::nullopt;
}

void DesktopDictationTarget::removePlaceholderSpace(const std::optional<QString>& target, const QString& reason)
{
    PlaceholderHiding::removePlaceholderSpace(target, reason);
}
