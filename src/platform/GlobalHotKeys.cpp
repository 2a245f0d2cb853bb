/*
 * Builds an implementation that answers each registration with unavailable and ignores
 * unregistering, so its holder needs no null check; it emits neither pressed nor released.
 */
#include "platform/GlobalHotKeys.h"

namespace {
class NullGlobalHotKeys final : public GlobalHotKeys {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override
    {
        return QStringLiteral("scorciatoie globali non disponibili senza X11 (sessione Wayland o nessun display)");
    }
    RegisterResult registerHotKey(quint32, quint32, quint32) override { return RegisterResult::unavailable; }
    void unregisterHotKey(quint32) override { }
};
} // namespace

std::shared_ptr<GlobalHotKeys> GlobalHotKeys::makeNull()
{
    return std::make_shared<NullGlobalHotKeys>();
}
