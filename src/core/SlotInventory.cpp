/*
 * Compares the slots an inventory found empty with those declared empty on purpose, and keeps the
 * result per bundle for the whole process. check() writes into one shared Audit under its mutex;
 * findings() and roleTypes() take the same mutex and return copies, so callers hold no reference
 * into it. typeName() stands apart and makes the readable type names that roles record.
 */
#include "core/SlotInventory.h"

#include "platform/Log.h"

#include <QMutex>
#include <QSet>

#include <cxxabi.h>

#include <cstdlib>

namespace {
struct Audit {
    QMutex mutex;
    QMap<QString, QStringList> findings;
    QMap<QString, QMap<QString, QString>> roleTypes;
    QSet<QString> logged;
};

Audit& audit()
{
    static Audit* shared = new Audit; // outlives every static that might still check at exit
    return *shared;
}
} // namespace

QStringList SlotAudit::check(const SlotInventory& inventory, const std::vector<SlotLeftEmpty>& leftEmpty)
{
    QStringList wrong;
    QStringList onPurpose;
    QStringList named;
    for (const SlotLeftEmpty& entry : leftEmpty) {
        const QString slot = QString::fromLatin1(entry.slot);
        named << slot;
        // With a and b empty and b and c declared, b goes to onPurpose, c becomes "c (filled)",
        // and the next loop adds a.
        if (inventory.empty().contains(slot))
            onPurpose << slot + QStringLiteral(" (") + QString::fromUtf8(entry.reason) + u')';
        else
            wrong << slot + QStringLiteral(" (filled)");
    }
    for (const QString& slot : inventory.empty())
        if (!named.contains(slot))
            wrong << slot;

    Audit& a = audit();
    const QMutexLocker lock(&a.mutex);
    a.findings.insert(inventory.bundle(), wrong);
    if (!inventory.types().isEmpty())
        a.roleTypes.insert(inventory.bundle(), inventory.types());
    // The bundle is marked even when onPurpose is empty, so a later check that declares slots does
    // not log them.
    if (!a.logged.contains(inventory.bundle())) {
        a.logged.insert(inventory.bundle());
        if (!onPurpose.isEmpty())
            qv::log(
                QStringLiteral("servizi %1: vuoti di proposito: %2").arg(inventory.bundle(), onPurpose.join(u"; ")));
    }
    if (!wrong.isEmpty())
        qv::log(QStringLiteral("servizi %1: collegamenti mancanti: %2").arg(inventory.bundle(), wrong.join(u", ")));
    return wrong;
}

QMap<QString, QStringList> SlotAudit::findings()
{
    Audit& a = audit();
    const QMutexLocker lock(&a.mutex);
    return a.findings;
}

QMap<QString, QMap<QString, QString>> SlotAudit::roleTypes()
{
    Audit& a = audit();
    const QMutexLocker lock(&a.mutex);
    return a.roleTypes;
}

QString SlotInventory::typeName(const std::type_info& type)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && readable ? readable : type.name());
    // The demangler allocates with malloc, hence free(), which accepts the null of a failed call.
    std::free(readable);
    return name;
}
