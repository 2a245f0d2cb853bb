/*
 * Checks two separate pieces of the desktop program: whether the microphone counts as accessible,
 * and whether old recordings are cleared away. The first test hands LinuxDesktopIntegration a fake
 * sound server and needs no audio hardware. The second puts real files in the recorder's temporary
 * folder and purges them through the production services, waiting for the thread pool before it
 * looks at the result.
 */
#include "app/shell/LinuxDesktopIntegration.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "platform/AudioTools.h"
#include "dictation/AudioArchive.h"
#include "app/shell/DelegateServices.h"
#include "app/wiring/PipelineCaptureControl.h"
#include "platform/DesktopFacilities.h"
#include "app/wiring/SessionSyncWiring.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "platform/AudioDeviceList.h"
#include "platform/Facility.h"
#include "platform/UserDefaults.h"

#include "support/InstalledLearningDesktop.h"

#include <QDateTime>
#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A sound server reached through the library, whatever command-line tools are installed.
class OneInput final : public AudioDeviceList {
public:
    // An empty optional stands for a server that answers but has no default input.
    explicit OneInput(std::optional<QString> defaultInput)
        : m_default(std::move(defaultInput))
    {
    }
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    // The device is listed even when there is no default, so the second row below shows that a
    // listed device alone doesn't make the microphone accessible.
    QList<Device> inputDevices() override { return { { 1, QStringLiteral("alsa_input.usb"), QStringLiteral("USB") } }; }
    std::optional<QString> defaultInputUid() override { return m_default; }
    bool setDefaultInput(const QString&) override { return false; }

private:
    std::optional<QString> m_default;
};

TEST(LinuxDesktopIntegration, microphoneIsAccessibleWhenTheSoundServerLibraryAnswers)
{
    const struct {
        const char* name;
        std::shared_ptr<AudioDeviceList> server;
        bool accessible;
    } rows[] = {
        { "server with a default input", std::make_shared<OneInput>(QStringLiteral("alsa_input.usb")), true },
        { "server without a default input", std::make_shared<OneInput>(std::nullopt), false },
        { "no server", AudioDeviceList::makeNull(), false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinuxDesktopIntegration(row.server).microphoneAccessible(), row.accessible);
    }
}

TEST(PipelineCaptureControl, purgeOfOldClipsRunsOnAWorkerAndRemovesThem)
{
    const QString folder = AudioRecorder::temporaryClipsDirectory();
    ASSERT_FALSE(folder.isEmpty());
    const QString old = folder + QStringLiteral("/quenvale-old.caf");
    const QString fresh = folder + QStringLiteral("/quenvale-fresh.caf");
    for (const QString& path : { old, fresh }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Two hours back is past the 3600 second limit given to the purge, while the other file is
        // only moments old. The time is set on an open file, in its own block so that the file is
        // closed before the purge.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    }
    // The program's capture, as the start builds it.
    const DelegateServices services
        = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
    // The reference points into services, which must stay alive until the purge is done.
    CaptureControl& control = *services.capture;
    control.purgeTempRecordings(3600);
    // The purge works on the global pool, so checking before this wait could still find the old
    // clip.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(fresh));
    // The purge keeps this clip, so the test removes it itself.
    QFile::remove(fresh);
}

} // namespace
