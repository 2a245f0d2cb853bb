// The Debian package made from this build (cpack), laid out in a scratch root as dpkg lays it out: the files a
// desktop needs, dependencies that name every library the program links and the programs it runs, in packages
// the system knows, and the program started from that root, finding its own resources there and naming itself
// the handler of its link scheme.
#include "platform/ChildProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QString binaryDir()
{
    return qEnvironmentVariable("QV_BINARY_DIR");
}

QString outputOf(const CommandResult& result)
{
    return QString::fromUtf8(result.standardOutput + result.standardError);
}

// The package names a Depends field gives, alternatives included, without versions or architectures.
QSet<QString> namedPackages(const QString& field)
{
    QSet<QString> names;
    for (const QString& clause : field.split(u',', Qt::SkipEmptyParts))
        for (const QString& alternative : clause.split(u'|', Qt::SkipEmptyParts))
            names.insert(alternative.trimmed().section(u' ', 0, 0).section(u'(', 0, 0).section(u':', 0, 0));
    return names;
}

// The installed package that owns a file of the system, tried at both of its names on a merged /usr.
QString owningPackage(const QString& path)
{
    QStringList candidates { path };
    if (path.startsWith(QStringLiteral("/usr/")))
        candidates << path.mid(4);
    else
        candidates << QStringLiteral("/usr") + path;
    for (const QString& candidate : candidates) {
        const CommandResult owner = runCommand(QStringLiteral("dpkg"), { QStringLiteral("-S"), candidate }, 60s);
        if (owner.succeeded())
            return QString::fromUtf8(owner.standardOutput).section(u':', 0, 0).trimmed();
    }
    return {};
}

// The libraries the program links directly, each with where the system's loader finds it.
QList<std::pair<QString, QString>> linkedLibraries(const QString& program, QString* failure)
{
    const CommandResult needed = runCommand(QStringLiteral("readelf"), { QStringLiteral("-d"), program }, 60s);
    const CommandResult resolved = runCommand(QStringLiteral("ldd"), { program }, 60s);
    if (!needed.succeeded() || !resolved.succeeded()) {
        *failure = outputOf(needed) + outputOf(resolved);
        return {};
    }
    QHash<QString, QString> paths;
    static const QRegularExpression found(QStringLiteral(R"(^\s*(\S+) => (/\S+))"));
    // The loader itself is listed by its path alone.
    static const QRegularExpression loader(QStringLiteral(R"(^\s*(/\S+) \()"));
    for (const QString& line : QString::fromUtf8(resolved.standardOutput).split(u'\n')) {
        if (const auto match = found.match(line); match.hasMatch())
            paths.insert(match.captured(1), match.captured(2));
        else if (const auto path = loader.match(line); path.hasMatch())
            paths.insert(QFileInfo(path.captured(1)).fileName(), path.captured(1));
    }
    QList<std::pair<QString, QString>> libraries;
    static const QRegularExpression neededLine(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[(\S+)\])"));
    for (const QString& line : QString::fromUtf8(needed.standardOutput).split(u'\n'))
        if (const auto match = neededLine.match(line); match.hasMatch())
            libraries.append({ match.captured(1), paths.value(match.captured(1)) });
    return libraries;
}

TEST(DebianPackage, CarriesTheProgramDeclaresWhatItNeedsAndStartsFromItsRoot)
{
    for (const char* program : { "cpack", "dpkg", "dpkg-deb", "dpkg-shlibdeps", "apt-get", "readelf", "ldd",
             "appstreamcli" })
        ASSERT_FALSE(findOnPath(QString::fromLatin1(program)).isEmpty())
            << program << " is needed (scripts/setup installs it)";
    const QString scratch = testHome() + QStringLiteral("/debian-package");
    QDir(scratch).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(scratch));

    // The package of what this build folder holds. Its dependency list reads every binary; on a machine whose
    // processors are all busy that took more than four minutes, so the limit only catches a hang.
    const CommandResult made = runCommand(QStringLiteral("cpack"),
        { QStringLiteral("--config"), binaryDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"),
            scratch + QStringLiteral("/out") },
        900s);
    ASSERT_TRUE(made.succeeded()) << outputOf(made).toStdString();
    const QStringList debs = QDir(scratch + QStringLiteral("/out")).entryList({ QStringLiteral("*.deb") }, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << debs.join(u' ').toStdString();
    const QString deb = scratch + QStringLiteral("/out/") + debs.first();

    const CommandResult fields = runCommand(QStringLiteral("dpkg-deb"),
        { QStringLiteral("-f"), deb, QStringLiteral("Package"), QStringLiteral("Depends") }, 60s);
    ASSERT_TRUE(fields.succeeded()) << outputOf(fields).toStdString();
    const QString control = QString::fromUtf8(fields.standardOutput);
    EXPECT_TRUE(control.contains(QStringLiteral("Package: quenvale\n"))) << control.toStdString();
    const QSet<QString> depends
        = namedPackages(control.section(QStringLiteral("Depends:"), 1).section(u'\n', 0, 0));

    const CommandResult unpacked = runCommand(
        QStringLiteral("dpkg-deb"), { QStringLiteral("-x"), deb, scratch + QStringLiteral("/root") }, 120s);
    ASSERT_TRUE(unpacked.succeeded()) << outputOf(unpacked).toStdString();
    // As the program names itself: symbolic links resolved.
    const QString root = QFileInfo(scratch + QStringLiteral("/root")).canonicalFilePath();

    // What a desktop reads of an installed program, and nothing of the development backend.
    const struct {
        const char* path;
        bool present;
    } files[] = {
        { "usr/bin/quenvale", true },
        { "usr/share/applications/quenvale.desktop", true },
        { "usr/share/icons/hicolor/scalable/apps/quenvale.svg", true },
        { "usr/share/metainfo/org.quenvale.Quenvale.metainfo.xml", true },
        { "usr/share/quenvale/l10n/de.tsv", true },
        { "usr/share/quenvale/qv-hook-send", true },
        { "usr/share/quenvale/qv-hook.sh", true },
        { "usr/bin/quenvale-backend", false },
    };
    for (const auto& file : files)
        EXPECT_EQ(QFileInfo::exists(root + u'/' + QLatin1String(file.path)), file.present)
            << file.path << (file.present ? " is missing from the package" : " should not be in the package");
    const QString program = root + QStringLiteral("/usr/bin/quenvale");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "the package carries no program";
    const QString entry = readText(root + QStringLiteral("/usr/share/applications/quenvale.desktop"));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=quenvale %u\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=x-scheme-handler/quenvale;\n"))) << entry.toStdString();
    const CommandResult metadata = runCommand(QStringLiteral("appstreamcli"),
        { QStringLiteral("validate"), QStringLiteral("--no-net"),
            root + QStringLiteral("/usr/share/metainfo/org.quenvale.Quenvale.metainfo.xml") },
        60s);
    EXPECT_TRUE(metadata.succeeded()) << outputOf(metadata).toStdString();

    // Every library the program links comes with a package it depends on; so do the programs it runs.
    QString failure;
    const auto libraries = linkedLibraries(program, &failure);
    ASSERT_FALSE(libraries.isEmpty()) << failure.toStdString();
    for (const auto& [library, path] : libraries) {
        SCOPED_TRACE(library.toStdString());
        ASSERT_FALSE(path.isEmpty()) << "the system does not find it";
        const QString owner = owningPackage(path);
        ASSERT_FALSE(owner.isEmpty()) << path.toStdString() << " belongs to no package";
        EXPECT_TRUE(depends.contains(owner)) << owner.toStdString() << " is not among the dependencies: "
                                             << control.toStdString();
    }
    for (const char* needed : { "xdg-utils", "ffmpeg" })
        EXPECT_TRUE(depends.contains(QString::fromLatin1(needed))) << needed << " is not among the dependencies";
    // The system can satisfy them: every package named exists and none conflicts.
    const CommandResult installable = runCommand(QStringLiteral("apt-get"),
        { QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("Debug::NoLocking=1"), QStringLiteral("install"),
            deb },
        120s);
    EXPECT_TRUE(installable.succeeded()) << outputOf(installable).toStdString();

    // The program from the root, for a new user: it takes its resources from the root and names that program
    // the handler of its links.
    const QString home = scratch + QStringLiteral("/home");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    for (const auto& [variable, folder] : { std::pair { "XDG_DATA_HOME", "/.local/share" },
             std::pair { "XDG_CONFIG_HOME", "/.config" }, std::pair { "XDG_STATE_HOME", "/.local/state" },
             std::pair { "XDG_CACHE_HOME", "/.cache" }, std::pair { "XDG_RUNTIME_DIR", "/run" } }) {
        QDir().mkpath(home + QLatin1String(folder));
        QFile::setPermissions(home + QLatin1String(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(variable), home + QLatin1String(folder));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QUENVALE_RESOURCES",
             "QUENVALE_AGENT_SOCK" })
        env.remove(QString::fromLatin1(variable));
    env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic"));
    QProcess started;
    started.setProcessEnvironment(env);
    started.setProcessChannelMode(QProcess::ForwardedChannels);
    started.start(program, {});
    ASSERT_TRUE(started.waitForStarted(30000));
    const QString log = home + QStringLiteral("/.local/state/Quenvale/Quenvale.log");
    const QString handler = home + QStringLiteral("/.local/share/applications/quenvale.desktop");
    const QString resources = QStringLiteral("risorse in ") + root + QStringLiteral("/usr/share/quenvale");
    // The registration writes the entry, then the list, then says how it went: its line, not the entry, ends it.
    const QString registration = QStringLiteral("collegamenti quenvale: ");
    const bool came = waitFor([&] {
        const QString lines = readText(log);
        return (lines.contains(resources) && lines.contains(registration))
            || started.state() == QProcess::NotRunning;
    });
    const bool running = started.state() == QProcess::Running;
    started.terminate();
    if (!started.waitForFinished(30000))
        started.kill();
    started.waitForFinished(5000);
    ASSERT_TRUE(came && running) << "the program from the package did not come up: " << readText(log).toStdString();
    EXPECT_TRUE(readText(handler).contains(QStringLiteral("Exec=") + program)) << readText(log).toStdString();
    EXPECT_TRUE(readText(home + QStringLiteral("/.config/mimeapps.list"))
                    .contains(QStringLiteral("x-scheme-handler/quenvale=quenvale.desktop")));
    QDir(scratch).removeRecursively();
}

} // namespace
