#include "app/wiring/DictationTextPaster.h"

#include "core/Injector.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeyTable.h"
#include "platform/KnownTerminals.h"
#include "platform/Log.h"

#include <chrono>
#include <thread>

namespace {
// The Help key of the Mac keyboard, Insert on a PC one.
constexpr quint32 kMacKeyInsert = 114;
} // namespace

DictationTextPaster::DictationTextPaster(std::shared_ptr<Injector> injector)
    : m_injector(std::move(injector))
{
}

bool DictationTextPaster::pastesPrimarySelection(const std::optional<QString>& appId)
{
    return appId && KnownTerminals::pastesPrimarySelection(*appId);
}

void DictationTextPaster::pasteText(const QString& text)
{
    const auto front = m_injector->facilities().frontmost->frontmost();
    const std::optional<QString> target
        = front && !front->appId.isEmpty() ? std::optional<QString>(front->appId) : std::nullopt;
    const bool pasted = pastesPrimarySelection(target) ? pasteThroughPrimarySelection(text)
                                                       : m_injector->pasteText(text, target, Scheduler::main());
    if (!pasted)
        qv::log(
            QStringLiteral("incolla: ultima trascrizione non incollata in ") + target.value_or(QStringLiteral("?")));
}

bool DictationTextPaster::pasteThroughPrimarySelection(const QString& text)
{
    const auto selection = m_injector->facilities().selection;
    const auto saved = selection->snapshot();
    const auto token = selection->setText(text);
    if (!token) {
        qv::log(QStringLiteral("incolla: selezione primaria non scrivibile (") + selection->unavailableReason()
            + QStringLiteral(")"));
        return false;
    }
    // The terminal asks the new owner for the text as soon as the keys arrive: let the ownership settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool posted = m_injector->postKeyStroke(kMacKeyInsert, KeyTable::carbonShift);
    // What the user had selected comes back, unless something else was selected meanwhile.
    if (saved) {
        Scheduler::main().schedule(std::chrono::milliseconds(2500), [selection, snapshot = *saved, count = *token] {
            if (selection->changeCount() == count)
                selection->restore(snapshot);
        });
    }
    return posted;
}
