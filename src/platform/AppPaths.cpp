/*
 * Works out the program's folders from the environment, reading it afresh at each call. The four
 * XDG folders go through xdgHome(), which falls back to a path below homeDirectory(). Nothing here
 * creates a folder, so a returned path may not exist yet.
 */
#include "platform/AppPaths.h"

#include "BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef QV_SOURCE_RESOURCES
#define QV_SOURCE_RESOURCES ""
#endif

namespace {
QString xdgHome(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // Relative values are invalid for XDG variables and are ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return homeDirectory() + QLatin1Char('/') + fallbackBelowHome;
}
} // namespace

QString homeDirectory()
{
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : QDir::cleanPath(home);
}

QString applicationSupportDirectory()
{
    return xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Quenvale");
}

QString logsDirectory()
{
    return xdgHome("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/Quenvale");
}

QString cachesDirectory()
{
    return xdgHome("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/Quenvale");
}

QString configDirectory()
{
    return xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Quenvale");
}

QString temporaryDirectory()
{
    const QString tmp = qEnvironmentVariable("TMPDIR");
    return tmp.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(tmp);
}

QString resourcesDirectory()
{
    const QString overridden = qEnvironmentVariable("QUENVALE_RESOURCES");
    // The override is returned as given, neither cleaned nor checked for existence.
    if (!overridden.isEmpty())
        return overridden;
    // applicationDirPath() needs an application object, so a call made before one exists skips the
    // installed folder.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quenvale");
        // With the executable in /usr/bin, the path /usr/bin/../share/quenvale is tested and
        // returned as /usr/share/quenvale.
        if (QFileInfo(installed).isDir())
            return QDir::cleanPath(installed);
    }
    return QStringLiteral(QV_SOURCE_RESOURCES);
}
