#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

// A slot the production start leaves empty on purpose, and why.
struct SlotLeftEmpty {
    const char* slot;
    const char* reason;
};

// Which slots of a bundle of seams are empty. A slot is empty when it converts to false: an empty
// std::function, a null pointer. Each bundle lists its slots in slotInventory(), through a structured
// binding of all its members, so a slot added to the bundle cannot be left out of the list.
class SlotInventory final {
public:
    explicit SlotInventory(const char* bundle)
        : m_bundle(QString::fromLatin1(bundle))
    {
    }

    template <class Slot> SlotInventory& slot(const char* name, const Slot& value)
    {
        if (!static_cast<bool>(value))
            m_empty << QString::fromLatin1(name);
        return *this;
    }

    [[nodiscard]] const QString& bundle() const { return m_bundle; }
    [[nodiscard]] const QStringList& empty() const { return m_empty; }

private:
    QString m_bundle;
    QStringList m_empty;
};

// What the production builders built, checked: each names the slots it leaves empty on purpose; any other
// empty slot (and any slot named empty that is filled after all) is a fault of the wiring.
namespace SlotAudit {
// Logs, once per bundle, the slots left empty on purpose with their reasons, and every other empty slot;
// returns those others (a slot named empty but filled is returned as "name (filled)").
QStringList check(const SlotInventory& inventory, const std::vector<SlotLeftEmpty>& leftEmpty = {});
// Every bundle checked in this process, with what its last check found wrong (empty when all is well).
[[nodiscard]] QMap<QString, QStringList> findings();
} // namespace SlotAudit
