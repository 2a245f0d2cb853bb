#include "core/AppInfo.h"
#include "platform/FileOpening.h"

#include <QCoreApplication>
#include <QFile>

namespace {
// An installed release names its version (and its build) in files beside its resources, as a bundle's
// property list would: the same program file can then be any release.
std::optional<QString> installedName(const QString& which)
{
    if (!QCoreApplication::instance())
        return std::nullopt;
    const std::unique_ptr<QFile> file
        = openFileForReading(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quenvale/") + which);
    if (!file)
        return std::nullopt;
    const QString version = QString::fromUtf8(file->readLine(256)).trimmed();
    return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
}
} // namespace

QString appVersion()
{
    if (const auto installed = installedName(QStringLiteral("version")))
        return *installed;
#ifdef QUENVALE_VERSION
    return QStringLiteral(QUENVALE_VERSION);
#else
    return QStringLiteral("0.0.0");
#endif
}

std::optional<QString> appBuildNumber()
{
    if (const auto installed = installedName(QStringLiteral("build")))
        return installed;
#ifdef QUENVALE_BUILD_NUMBER
    return QStringLiteral(QUENVALE_BUILD_NUMBER);
#else
    return std::nullopt;
#endif
}
