// A second process for the platform tests.
//   defaults <file> <prefix> <count>: sets <count> keys named <prefix><n> in the settings file, one
//       write each, then prints the keys it reads back, comma-separated.
//   log <count>: logs <count> lines and leaves through exit(), so the exit handler writes most of them.
//   versions <file>: replaces the file with version 0, 1, 2 … for ever (even versions 3000 bytes, odd ones
//       9000), printing "<n> written" or "<n> refused" after each, until it is killed.
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UserDefaultsByName.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int writeDefaults(const char* file, const char* prefixText, int count)
{
    UserDefaults defaults(QString::fromLocal8Bit(file));
    const QString prefix = QString::fromLocal8Bit(prefixText);
    for (int n = 0; n < count; ++n)
        UserDefaultsByName::set(defaults, prefix + QString::number(n), n);
    std::printf("%s\n", defaults.keys().join(QLatin1Char(',')).toLocal8Bit().constData());
    qv::flushLog();
    return 0;
}

[[noreturn]] void writeVersions(const char* file)
{
    const QString path = QString::fromLocal8Bit(file);
    for (int n = 0;; ++n) {
        QByteArray content = "version " + QByteArray::number(n) + '\n';
        content.append(QByteArray((n % 2 == 0 ? 3000 : 9000) - content.size(), char('a' + n % 26)));
        const bool written = writeFileAtomically(path, content);
        std::printf("%d %s\n", n, written ? "written" : "refused");
        std::fflush(stdout);
    }
}

[[noreturn]] void logAndExit(int count)
{
    for (int n = 0; n < count; ++n)
        qv::log(QStringLiteral("riga %1").arg(n));
    std::exit(0);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "defaults") == 0)
        return writeDefaults(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "log") == 0)
        logAndExit(std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "versions") == 0)
        writeVersions(argv[2]);
    std::fprintf(stderr, "usage: %s defaults <file> <prefix> <count> | log <count> | versions <file>\n", argv[0]);
    return 2;
}
