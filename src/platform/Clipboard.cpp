/*
 * Provides a clipboard that answers every request with failure, and holds the process-wide slot
 * for the PRIMARY selection. The slot and its mutex are function-local statics, built on first
 * use, and both get and install take the mutex before touching the slot.
 */
#include "platform/Clipboard.h"

#include <mutex>

namespace {
class NullClipboard final : public Clipboard {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override
    {
        return QStringLiteral("appunti di sistema non disponibili senza X11");
    }
    std::optional<Snapshot> snapshot() override { return std::nullopt; }
    std::optional<QString> text() override { return std::nullopt; }
    std::optional<quint64> setText(const QString&) override { return std::nullopt; }
    bool restore(const Snapshot&) override { return false; }
    quint64 changeCount() const override { return 0; }
};
} // namespace

std::shared_ptr<Clipboard> Clipboard::makeNull()
{
    return std::make_shared<NullClipboard>();
}

namespace {
std::mutex& primaryMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<Clipboard>& primarySlot()
{
    static std::shared_ptr<Clipboard> slot;
    return slot;
}
} // namespace

std::shared_ptr<Clipboard> PrimarySelection::get()
{
    std::lock_guard lock(primaryMutex());
    // An empty slot is filled here, so callers get a usable object even before any install or
    // after installing a null pointer.
    if (!primarySlot())
        primarySlot() = Clipboard::makeNull();
    return primarySlot();
}

std::shared_ptr<Clipboard> PrimarySelection::install(std::shared_ptr<Clipboard> selection)
{
    std::lock_guard lock(primaryMutex());
    auto previous = std::move(primarySlot());
    primarySlot() = std::move(selection);
    // This is null when nothing was installed and get has not run yet.
    return previous;
}
