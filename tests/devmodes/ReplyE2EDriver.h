#pragma once

// What the reply harness's tests share: the harness run as the program on a private socket and
// exchange folder, and the exchange files read and written whole.
#include "ModeProgram.h"

#include "devmodes/ModeSupport.h"
#include "support/DesktopTestHelpers.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ReplyE2EDriver {

inline QString exchangeText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline void writeText(const QString& path, const QString& text)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    ASSERT_TRUE(file.commit());
}

// Waits until the harness has written status.txt anew n more times: each tick replaces the file,
// so its inode changes.
inline bool ticksPassed(const QString& status, int n)
{
    const auto inode = [&status] {
        struct ::stat info { };
        return ::stat(QFile::encodeName(status).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    ino_t last = inode();
    int seen = 0;
    return waitFor([&] {
        const ino_t now = inode();
        if (now != last) {
            last = now;
            ++seen;
        }
        return seen >= n;
    });
}

// A private folder for the socket and the exchange, removed at the end.
struct PrivateFolder {
    QString path = DevModes::makePrivateFolder(QStringLiteral("qv-reply-test-"));
    ~PrivateFolder()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

// The program in the harness mode on a socket and an exchange folder; killed at the end.
struct Harness {
    QProcess process;
    QString err;

    Harness(const QString& socket, const QString& exchange)
    {
        QProcessEnvironment environment
            = modeEnvironment({ { "QUENVALE_REPLY_E2E", "1" }, { "QUENVALE_AGENT_SOCK", socket },
                { "QUENVALE_REPLY_E2E_DIR", exchange }, { "QUENVALE_REPLY_E2E_SECONDS", "120" } });
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QV_PROGRAM_PATH), {});
    }
    ~Harness()
    {
        process.kill();
        process.waitForFinished(-1);
    }
    bool waitForError(const QString& text)
    {
        return waitFor([&] {
            err += QString::fromUtf8(process.readAllStandardError());
            return err.contains(text);
        });
    }
};

} // namespace ReplyE2EDriver
