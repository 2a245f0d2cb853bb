// Records one dictation change after another in the audios sync state of the folder given, printing
// each id once it is saved, until it is killed.
#include "audios/sync/AudiosSyncer.h"
#include "history/TranscriptionRecord.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    AudiosSyncer::Config c;
    c.account = std::make_shared<PresetAudiosSyncAccount>(std::nullopt, QString(), QString(), dir);
    c.autoSchedule = false;
    AudiosSyncer syncer(std::move(c));
    for (int i = 0;; ++i) {
        TranscriptionRecord record;
        record.id = QStringLiteral("ID-%1").arg(i);
        record.timestamp = QDateTime::currentDateTimeUtc();
        syncer.noteHistoryChange(false, record);
        std::printf("id-%d\n", i);
        std::fflush(stdout);
    }
}
