/*
 * Turns the errno of a failed write into a small set of causes, and a cause into a sentence in the
 * interface language. ofErrno classifies, clause words the cause, and exportFailed sets that
 * clause into its own message.
 */
#include "core/FileFault.h"

#include "core/Localization.h"

#include <cerrno>

namespace FileFault {

Kind ofErrno(int code)
{
    switch (code) {
    case ENOSPC:
    // An exhausted quota counts as a full disk.
    case EDQUOT:
        return Kind::diskFull;
    case EROFS:
        return Kind::readOnly;
    case EACCES:
    case EPERM:
        return Kind::denied;
    default:
        return Kind::other;
    }
}

QString clause(Kind kind)
{
    switch (kind) {
    case Kind::diskFull:
        return translate(QStringLiteral("il disco è pieno"), QStringLiteral("the disk is full"));
    case Kind::readOnly:
        return translate(QStringLiteral("il disco è di sola lettura"), QStringLiteral("the disk is read-only"));
    case Kind::denied:
        return translate(
            QStringLiteral("nessun permesso di scrivere lì"), QStringLiteral("no permission to write there"));
    // Leaves the switch for the general text below, which also gives the function a return on
    // every path.
    case Kind::other:
        break;
    }
    return translate(QStringLiteral("un errore dei file, vedi il log"), QStringLiteral("a file error, see the log"));
}

QString exportFailed(Kind kind)
{
    // The general clause names no cause, so it is left out here. For diskFull the result reads
    // "Export failed: the disk is full".
    if (kind == Kind::other)
        return translate(QStringLiteral("Esportazione non riuscita"), QStringLiteral("Export failed"));
    return translate(QStringLiteral("Esportazione non riuscita: %1"), QStringLiteral("Export failed: %1"))
        .arg(clause(kind));
}

} // namespace FileFault
