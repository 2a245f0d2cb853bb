#pragma once

#include "update/FeedEntry.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateVerifier.h"

#include "support/TestFiles.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>

// The tests' release key: the seed below; the program built for the tests (quenvale-testkey) trusts its
// public half.
inline const QByteArray testKeySeed = QByteArrayLiteral("quenvale-update-test-key-seed-01");
inline const QByteArray testPublicKeyHex
    = QByteArrayLiteral("75ff60319db52e1070046c6c5f673a011f32dbb13e01228c94611699834d32d0");

// What a link holds, as written (Qt answers the absolute path); empty when it is no link.
inline QString linkText(const QString& link)
{
    std::error_code error;
    const auto target = std::filesystem::read_symlink(QFile::encodeName(link).toStdString(), error);
    return error ? QString() : QString::fromStdString(target.string());
}

inline QByteArray testPublicKey()
{
    return UpdateVerifier::keyPairFromSeed(testKeySeed).first;
}
inline QByteArray testSecretKey()
{
    return UpdateVerifier::keyPairFromSeed(testKeySeed).second;
}

// A small stand-in for the program inside a release: it records that it ran, with its own path.
inline QByteArray markerProgram()
{
    return "#!/bin/sh\necho \"$0\" >> \"$QV_RELAUNCH_MARK\"\n";
}

// A gzip tarball of the folder's contents, made by tar as a release tool would.
inline QByteArray makeTarball(const QString& folder)
{
    QProcess tar;
    tar.start(QStringLiteral("tar"),
        { QStringLiteral("-czf"), QStringLiteral("-"), QStringLiteral("-C"), folder, QStringLiteral(".") });
    tar.waitForFinished(60000);
    return tar.exitCode() == 0 ? tar.readAllStandardOutput() : QByteArray();
}

// A per-user installation of version 1.0.0 and a signed release 1.1.0 of the same layout.
struct ReleaseFixture {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/Quenvale");
    QString running = root + QStringLiteral("/versions/1.0.0/bin/quenvale");
    QByteArray tarball;
    QByteArray signature;

    // The release holds the program under the bundle's name and names its own version (and build) inside.
    explicit ReleaseFixture(const QString& bundle = QStringLiteral("Quenvale"),
        const QString& program = QStringLiteral("quenvale"), const QString& inside = QStringLiteral("1.1.0"),
        const QString& insideBuild = QString())
    {
        writeFile(running, markerProgram(), true);
        writeFile(root + QStringLiteral("/versions/1.0.0/share/quenvale/version"), "1.0.0\n");
        QFile::link(QStringLiteral("versions/1.0.0"), root + QStringLiteral("/current"));
        const QString staging = dir.path() + QStringLiteral("/staging");
        writeFile(staging + u'/' + bundle + QStringLiteral("/bin/") + program, markerProgram(), true);
        writeFile(staging + u'/' + bundle + QStringLiteral("/share/quenvale/version"), inside.toUtf8() + "\n");
        if (!insideBuild.isEmpty())
            writeFile(staging + u'/' + bundle + QStringLiteral("/share/quenvale/build"), insideBuild.toUtf8() + "\n");
        tarball = makeTarball(staging);
        signature = sign(tarball);
    }

    static QByteArray sign(const QByteArray& bytes)
    {
        QTemporaryDir scratch;
        const QString path = scratch.path() + QStringLiteral("/release");
        writeFile(path, bytes);
        return UpdateVerifier::signFile(path, testSecretKey()).value_or(QByteArray());
    }

    [[nodiscard]] UpdateInstaller::Layout layout() const
    {
        UpdateInstaller::Layout layout;
        layout.root = QFileInfo(root).canonicalFilePath();
        layout.runningExecutable = QFileInfo(running).canonicalFilePath();
        layout.runningVersion = QStringLiteral("1.0.0");
        return layout;
    }

    [[nodiscard]] UpdateFeedEntry entry(const QString& url) const
    {
        UpdateFeedEntry e;
        e.version = QStringLiteral("1.1.0");
        e.url = url;
        e.changelog = QStringLiteral("• Novità della 1.1.0");
        e.size = tarball.size();
        e.sha256 = QString::fromLatin1(QCryptographicHash::hash(tarball, QCryptographicHash::Sha256).toHex());
        return e;
    }

    [[nodiscard]] QString currentTarget() const { return linkText(root + QStringLiteral("/current")); }
    [[nodiscard]] QStringList versionFolders() const
    {
        return QDir(root + QStringLiteral("/versions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};
