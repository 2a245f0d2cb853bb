#include "dictation/pipeline/SharedAudioArchive.h"

#include "core/AppFolders.h"
#include "dictation/AudioArchive.h"

#include <QDir>

AudioArchive& sharedAudioArchive()
{
    // Follows the signed-in account, as the history does.
    static AudioArchive archive([] { return QDir(userDataDirectory()).filePath(QStringLiteral("audio")); });
    return archive;
}
