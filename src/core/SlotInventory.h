#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <typeinfo>
#include <vector>

// Marks a Null implementation of a role interface, so a check can tell one by its type wherever it is held.
class NullRole {
public:
    virtual ~NullRole() = default;
};

// Gives an empty role its Null implementation and notes the role's name.
template <class Null, class Role> void fillEmptyRole(std::shared_ptr<Role>& role, const char* name, QStringList& names)
{
    if (role)
        return;
    role = std::make_shared<Null>();
    names.append(QLatin1String(name));
}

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

    // A role held through its interface: empty when no object is held or the object is a Null implementation
    // (what the program answers where the real subsystem is missing). types() names what each role holds.
    template <class Role> SlotInventory& role(const char* name, const std::shared_ptr<Role>& value)
    {
        const QString label = QString::fromLatin1(name);
        if (!value || dynamic_cast<const NullRole*>(value.get()))
            m_empty << label;
        m_types.insert(label, value ? typeName(typeid(*value)) : QString());
        return *this;
    }

    // The slots and roles of a bundle held inside this one, named "prefix.slot".
    SlotInventory& nested(const char* prefix, const SlotInventory& inner)
    {
        const QString head = QString::fromLatin1(prefix) + u'.';
        for (const QString& slot : inner.empty())
            m_empty << head + slot;
        for (auto it = inner.types().begin(); it != inner.types().end(); ++it)
            m_types.insert(head + it.key(), it.value());
        return *this;
    }

    [[nodiscard]] const QString& bundle() const { return m_bundle; }
    [[nodiscard]] const QMap<QString, QString>& types() const { return m_types; }
    [[nodiscard]] const QStringList& empty() const { return m_empty; }

private:
    [[nodiscard]] static QString typeName(const std::type_info& type);

    QString m_bundle;
    QStringList m_empty;
    QMap<QString, QString> m_types;
};

// What the production builders built, checked: each names the slots it leaves empty on purpose; any other
// empty slot (and any slot named empty that is filled after all) is a fault of the wiring.
namespace SlotAudit {
// Logs, once per bundle, the slots left empty on purpose with their reasons, and every other empty slot;
// returns those others (a slot named empty but filled is returned as "name (filled)").
QStringList check(const SlotInventory& inventory, const std::vector<SlotLeftEmpty>& leftEmpty = {});
// Every bundle checked in this process, with what its last check found wrong (empty when all is well).
[[nodiscard]] QMap<QString, QStringList> findings();
// The type each role of each checked bundle held at its last check.
[[nodiscard]] QMap<QString, QMap<QString, QString>> roleTypes();
} // namespace SlotAudit
