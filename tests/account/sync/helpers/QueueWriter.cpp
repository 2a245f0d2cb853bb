// Appends sessions to a fixed-file queue forever and prints each id once its append returned, so the
// test that kills this process knows which sessions the queue had accepted.
#include "account/sync/SessionSyncQueue.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SessionSyncQueue queue(QString::fromLocal8Bit(argv[1]), 1000000, nullptr);
    const QString filler(2000, QLatin1Char('x'));
    for (int n = 0;; ++n) {
        SyncSession session;
        session.id = QStringLiteral("S-%1").arg(n);
        session.timestamp = QDateTime::currentDateTimeUtc();
        session.rawWhisper = filler;
        session.finalText = QStringLiteral("testo %1").arg(n);
        session.locale = QStringLiteral("it_IT");
        session.appVersion = QStringLiteral("1.0");
        if (!queue.append(session))
            return 3;
        std::printf("%s\n", session.id.toUtf8().constData());
        std::fflush(stdout);
    }
}
