/*
 * Types one space into an empty field to hide its placeholder and deletes it again later.
 * typePlaceholderSpace records in g_pending where the space went; removePlaceholderSpace takes
 * that record and presses Delete only if the focus still matches it. A space that cannot be
 * matched is left in place, since Delete would then erase something else. The lock covers
 * g_pending alone and is not held during injector calls.
 */
#include "dictation/PlaceholderHiding.h"

#include "core/AppContext.h"
#include "core/DictationSettings.h"
#include "core/Injector.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"

#include <mutex>

namespace PlaceholderHiding {
namespace {
struct PendingSpace {
    QString appId;
    // For a field: the element and the caret right after the typed space; none in a terminal.
    std::optional<QString> elementId;
    std::optional<int> caretAfterSpace;
};

// A function-local static is built on first use, and C++ makes that initialisation thread-safe.
std::mutex& pendingLock()
{
    static std::mutex m;
    return m;
}
std::optional<PendingSpace> g_pending;

constexpr quint32 kMacKeyDelete = 51;
} // namespace

const QSet<QString>& placeholderRoles()
{
    static const QSet<QString> kRoles { QStringLiteral("AXTextField"), QStringLiteral("AXTextArea"),
        QStringLiteral("AXComboBox"), QStringLiteral("AXSearchField") };
    return kRoles;
}

bool placeholderHidingEnabled()
{
    return DictationSettings::hidePlaceholderWhileDictating();
}

// Logs the outcome when no space is wanted, yet returns silently when there is no target
// application or the injector refuses the typing.
void typePlaceholderSpace(const Injector& injector, const std::optional<QString>& targetAppId, bool caretFallback)
{
    if (!targetAppId || targetAppId->isEmpty())
        return;
    const bool enabled = placeholderHidingEnabled();
    QString role = QStringLiteral("-");
    bool typeIt = false;
    std::optional<Accessibility::FocusedElement> element;
    // In a terminal neither the role nor the emptiness of a field is checked, and element stays
    // unset, so the removal later has only the application to compare.
    if (AppContext::isTerminal(targetAppId)) {
        typeIt = enabled && !caretFallback;
        if (typeIt)
            role = QStringLiteral("terminale");
    } else {
        element = injector.facilities().accessibility->focusedElement();
        if (element && !element->role.isEmpty())
            role = element->role;
        // A space in a field that already holds text (or a selection it would replace) changes the
        // user's text; only an empty field shows a placeholder.
        const bool emptyField = element && element->characterCount == 0 && element->hasSelection == false;
        typeIt = enabled && !caretFallback && element && placeholderRoles().contains(element->role) && emptyField;
    }
    if (!typeIt) {
        qv::log(QStringLiteral("segnaposto: niente spazio (ripiego=%1 ruolo=%2)")
                    .arg(caretFallback ? QStringLiteral("true") : QStringLiteral("false"), role));
        return;
    }
    const bool newlineAsShiftReturn = false; // a single space: the newline mode does not matter
    // typeText gives back a block when it refuses; no space was typed then, so nothing may be
    // recorded for deletion.
    if (injector.typeText(QStringLiteral(" "), targetAppId, newlineAsShiftReturn))
        return;
    PendingSpace pending { *targetAppId, std::nullopt, std::nullopt };
    if (element) {
        pending.elementId = element->elementId;
        // An empty field with its caret at 0 should show it at 1 after the space. A caret that
        // could not be read counts as 0 here.
        pending.caretAfterSpace = element->caretOffset.value_or(0) + 1;
    }
    {
        std::lock_guard lock(pendingLock());
        g_pending = pending;
    }
    qv::log(QStringLiteral("segnaposto: spazio battuto (%1)").arg(role));
}

void removePlaceholderSpace(const Injector& injector, const std::optional<QString>& currentAppId, const QString& reason)
{
    std::optional<PendingSpace> pending;
    {
        std::lock_guard lock(pendingLock());
        // The record is taken out before any check, so each space gets a single attempt: whichever
        // check fails below, a later call finds nothing and cannot press Delete twice.
        pending.swap(g_pending);
    }
    if (!pending)
        return;
    if (!currentAppId || currentAppId->toLower() != pending->appId.toLower()) {
        qv::log(QStringLiteral("segnaposto: spazio lasciato — app diversa (%1)").arg(reason));
        return;
    }
    // Only a space typed into a field carries an element; one typed in a terminal goes straight on
    // to the injector's check.
    if (pending->elementId) {
        const auto element = injector.facilities().accessibility->focusedElement();
        if (!element || element->elementId != *pending->elementId || element->caretOffset != pending->caretAfterSpace) {
            qv::log(QStringLiteral("segnaposto: spazio lasciato — campo o cursore cambiato (%1)").arg(reason));
            return;
        }
    }
    // Asked again because the conditions for injecting may have changed since the space was typed.
    if (injector.injectionBlock(pending->appId)) {
        qv::log(QStringLiteral("segnaposto: spazio lasciato — iniezione bloccata (%1)").arg(reason));
        return;
    }
    if (!injector.postKeyStroke(kMacKeyDelete, 0)) {
        qv::log(QStringLiteral("segnaposto: spazio lasciato — tasto non inviato (%1)").arg(reason));
        return;
    }
    qv::log(QStringLiteral("segnaposto: spazio cancellato (%1)").arg(reason));
}

bool hasPendingSpace()
{
    std::lock_guard lock(pendingLock());
    return g_pending.has_value();
}

} // namespace PlaceholderHiding
