#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "onboarding/MicrophonePermission.h"
#include "onboarding/TestMicrophone.h"
#include "platform/UserDefaults.h"
#include "support/FakeAudio.h"
#include "support/LogLines.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
// A capture whose streams refuse to start a given number of times.
class RefusingCapture final : public AudioCapture {
public:
    int refusals = 1;
    int opened = 0;
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::unique_ptr<AudioStream> openStream(const QString&, QString*) override
    {
        ++opened;
        class Stream final : public AudioStream {
        public:
            explicit Stream(bool refuse)
                : m_refuse(refuse)
            {
            }
            AudioFormat format() const override { return { 48000, 1 }; }
            QString sourceName() const override { return QStringLiteral("fake"); }
            bool start(BufferHandler, QString* error) override
            {
                if (m_refuse && error)
                    *error = QStringLiteral("device busy");
                return !m_refuse;
            }
            void stop() override { }

        private:
            bool m_refuse;
        };
        return std::make_unique<Stream>(refusals-- > 0);
    }
    std::optional<QString> defaultSourceName() override { return QStringLiteral("fake"); }
};

std::vector<float> tone(int frames, float amplitude)
{
    std::vector<float> samples(size_t(frames), 0.0f);
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = amplitude * float(std::sin(i * 0.3));
    return samples;
}
} // namespace

TEST(TestMicrophone, BufferSizeStaysWithinItsBounds)
{
    EXPECT_EQ(MicLevelMonitor::bufferFrames(16000), 512);
    EXPECT_EQ(MicLevelMonitor::bufferFrames(48000), 1200);
    EXPECT_EQ(MicLevelMonitor::bufferFrames(96000), 2048);
}

// The push-to-talk's switch of the real dictation goes with its owner: a step destroyed without its
// end (a crash of the view, a window torn down) never leaves dictation suspended.
TEST(TestMicrophone, ThePushToTalkSwitchIsLoweredByStopAndByItsOwnersEnd)
{
    const auto claims = std::make_shared<DictationKeyClaims>();
    {
        const LogMark mark;
        auto ptt = std::make_unique<OnbPushToTalk>(UserDefaults::standard(), claims);
        ptt->start();
        EXPECT_TRUE(claims->claimed());
        // A second start replaces the first: its stop gives the key back, then the new start takes it again.
        ptt->start();
        EXPECT_TRUE(claims->claimed());
        EXPECT_EQ(mark.linesWith(QStringLiteral("onboarding: dettatura di sistema sospesa")).size(), 2);
        EXPECT_EQ(mark.linesWith(QStringLiteral("onboarding: dettatura di sistema riattivata")).size(), 1);
        ptt.reset();
        EXPECT_FALSE(claims->claimed());
        EXPECT_EQ(mark.linesWith(QStringLiteral("onboarding: dettatura di sistema riattivata")).size(), 2);
    }
    // Stop when nothing runs: isDown false and no line.
    const LogMark idle;
    OnbPushToTalk ptt(UserDefaults::standard());
    ptt.stop();
    EXPECT_FALSE(ptt.isDown());
    EXPECT_TRUE(idle.since().isEmpty()) << idle.since().toStdString();
}

TEST(TestMicrophone, TheOptionKeyOrTheHotKeyDrivesIsDown)
{
    // The key held is the one of the store the object was handed: the process's says otherwise.
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    writeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate, false);
    OnbPushToTalk ptt(defaults);
    QList<bool> changes;
    QObject::connect(&ptt, &OnbPushToTalk::isDownChanged, [&](bool down) { changes.append(down); });
    ptt.start();
    ptt.handleKey(Qt::Key_Alt, 0xffe9, Qt::AltModifier, true, false);
    ptt.handleKey(Qt::Key_Alt, 0xffe9, Qt::AltModifier, true, true); // auto-repeat changes nothing
    EXPECT_TRUE(ptt.isDown());
    ptt.handleKey(Qt::Key_Alt, 0xffe9, Qt::NoModifier, false, false);
    EXPECT_EQ(changes, (QList<bool> { true, false }));
    // With a shortcut instead: Alt means nothing, the hot key's key counts whatever the modifiers.
    writeSetting(defaults, SettingsKeys::holdOptionToDictate, false);
    changes.clear();
    ptt.handleKey(Qt::Key_Alt, 0xffe9, Qt::AltModifier, true, false);
    EXPECT_TRUE(changes.isEmpty());
    ptt.handleKey(Qt::Key_Space, 0x20, Qt::AltModifier, true, false);
    ptt.handleKey(Qt::Key_Space, 0x20, Qt::NoModifier, false, false);
    EXPECT_EQ(changes, (QList<bool> { true, false }));
    ptt.stop();
    removeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate);
}

// A refused start leaves nothing open: the next press opens a fresh input and meters it.
TEST(TestMicrophone, ASecondPressAfterARefusedStartTriesAgainCleanly)
{
    auto capture = std::make_shared<RefusingCapture>();
    const LogMark mark;
    MicLevelMonitor monitor(capture);
    monitor.start();
    EXPECT_FALSE(monitor.running());
    EXPECT_TRUE(mark.since().contains(QStringLiteral("mic-monitor: device busy")));
    monitor.stop(); // not running: nothing
    monitor.start();
    EXPECT_TRUE(monitor.running());
    EXPECT_EQ(capture->opened, 2);
    monitor.start(); // running: nothing
    EXPECT_EQ(capture->opened, 2);
    monitor.stop();
    EXPECT_FALSE(monitor.running());
    EXPECT_EQ(monitor.level(), 0.0f);
}

TEST(TestMicrophone, TheLevelRisesWithSoundAndFallsToZeroAtStop)
{
    auto capture = std::make_shared<FakeAudioCapture>();
    capture->format = { 48000, 1 };
    MicLevelMonitor monitor(capture);
    const auto provider = monitor.levelProvider();
    monitor.start();
    ASSERT_TRUE(monitor.running());
    for (int i = 0; i < 10; ++i)
        capture->last->push(tone(1200, 0.5f));
    QCoreApplication::processEvents();
    EXPECT_GT(monitor.level(), 0.2f);
    EXPECT_EQ(provider(), monitor.level());
    monitor.stop();
    EXPECT_EQ(monitor.level(), 0.0f);
    std::function<float()> orphan;
    {
        MicLevelMonitor gone(capture);
        orphan = gone.levelProvider();
    }
    EXPECT_EQ(orphan(), 0.0f);
}

// The microphone's row speaks the interface language only: the sound server's reasons, written in Italian for
// the log, never reach it, whichever road the microphone failed on.
TEST(MicrophonePermission, AMissingMicrophoneIsSaidInTheInterfaceLanguageOnly)
{
    class Unreachable final : public AudioCapture {
    public:
        bool isAvailable() const override { return false; }
        QString unavailableReason() const override { return QStringLiteral("server audio PulseAudio non raggiungibile"); }
        std::unique_ptr<AudioStream> openStream(const QString&, QString*) override { return nullptr; }
        std::optional<QString> defaultSourceName() override { return std::nullopt; }
    };
    Unreachable unreachable;
    FakeAudioCapture noInput;
    noInput.format = {};
    FakeAudioCapture working;
    const struct {
        const char* language;
        QString missing;
    } rows[] = {
        { "en", QStringLiteral("No usable microphone") },
        { "de", QStringLiteral("Kein nutzbares Mikrofon") },
        { "ar", QStringLiteral("لا يوجد ميكروفون صالح للاستخدام") },
        { "it", QStringLiteral("Nessun microfono utilizzabile") },
    };
    const QString before = appLanguage(UserDefaults::standard());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        setAppLanguage(QString::fromLatin1(row.language));
        for (AudioCapture* capture : { static_cast<AudioCapture*>(&unreachable), static_cast<AudioCapture*>(&noInput) }) {
            const auto permission = microphonePermission(*capture);
            EXPECT_FALSE(permission.granted);
            EXPECT_EQ(permission.reason, row.missing);
        }
        const auto granted = microphonePermission(working);
        EXPECT_TRUE(granted.granted);
        EXPECT_TRUE(granted.reason.isEmpty());
    }
    setAppLanguage(before);
}
