/*
 * Two separate helpers for trying out the microphone. The monitor opens a capture stream, reduces
 * a buffer to one RMS value on the thread that delivers it, then queues that value to the main
 * thread, where applyLevel feeds the meter and announces the level. The push-to-talk brings
 * application key events and the claims' shortcut reports together in setDown, which announces
 * changes only.
 */
#include "onboarding/TestMicrophone.h"

#include "core/SettingsKeys.h"

#include "core/Settings.h"
#include "dictation/HotKeyManager.h"
#include "platform/AudioCapture.h"
#include "platform/KeyTable.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>

// MARK: level monitor

MicLevelMonitor::MicLevelMonitor(std::shared_ptr<AudioCapture> capture, QObject* parent)
    : QObject(parent)
    , m_capture(capture ? std::move(capture) : AudioCapture::makeNull())
{
}

MicLevelMonitor::~MicLevelMonitor()
{
    *m_alive = false;
    if (m_stream)
        m_stream->stop();
}

int MicLevelMonitor::bufferFrames(double sampleRate)
{
    // 48000 gives 1200 frames, or 25 ms; 8000 would give 200 and is raised to 512, while 96000
    // would give 2400 and is cut to 2048.
    return std::clamp(int(sampleRate / 40.0), 512, 2048);
}

void MicLevelMonitor::start()
{
    if (m_running)
        return;
    QString error;
    std::unique_ptr<AudioStream> stream = m_capture->openStream(QString(), &error);
    if (!stream) {
        qv::log(QStringLiteral("mic-monitor: ") + error);
        return;
    }
    if (!stream->format().isUsable())
        return;
    // The stream's callback only carries this pointer along; it is tested in the queued step, on
    // the main thread, so the monitor can't vanish between the test and the call.
    QPointer<MicLevelMonitor> weak(this);
    const bool started = stream->start(
        [weak](const float* samples, qsizetype frames, const AudioFormat& format) {
            if (frames <= 0)
                return;
            const float rms = MicMeter::rms(samples, frames, format.channels);
            // The floor of 1 keeps a zero sample rate from dividing by zero; 480 frames at 48000
            // last 0.01 s.
            const double seconds = double(frames) / std::max(double(format.sampleRate), 1.0);
            QMetaObject::invokeMethod(
                qApp,
                [weak, rms, seconds] {
                    if (weak)
                        weak->applyLevel(rms, seconds);
                },
                Qt::QueuedConnection);
        },
        &error);
    if (!started) {
        // Nothing stays open after a refused start: the next press opens a fresh stream.
        qv::log(QStringLiteral("mic-monitor: ") + error);
        return;
    }
    m_stream = std::move(stream);
    m_running = true;
}

void MicLevelMonitor::stop()
{
    if (!m_running)
        return;
    if (m_stream)
        m_stream->stop();
    m_stream.reset();
    m_running = false;
    m_level = 0;
    Q_EMIT levelChanged(m_level);
}

void MicLevelMonitor::applyLevel(float rms, double seconds)
{
    // Levels queued before stop can arrive after it and would lift the level off the 0 just
    // published.
    if (!m_running)
        return;
    m_level = m_meter.update(rms, seconds);
    Q_EMIT levelChanged(m_level);
}

std::function<float()> MicLevelMonitor::levelProvider()
{
    QPointer<MicLevelMonitor> weak(this);
    return [weak]() -> float { return weak ? weak->level() : 0.0f; };
}

// MARK: push-to-talk

OnbPushToTalk::OnbPushToTalk(const UserDefaults& defaults, std::shared_ptr<DictationKeyClaims> claims, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_claims(std::move(claims))
{
}

OnbPushToTalk::~OnbPushToTalk()
{
    stop();
}

bool OnbPushToTalk::followsShortcut() const
{
    return m_watching && !readSetting(m_defaults, SettingsKeys::holdOptionToDictate);
}

void OnbPushToTalk::start()
{
    // A restart gives up the old claim and reports a held key as released before it begins afresh.
    stop();
    if (m_claims && !m_claimed) {
        const bool wasClaimed = m_claims->claimed();
        m_claims->claim(*this);
        m_claimed = true;
        if (!wasClaimed)
            qv::log(QStringLiteral("onboarding: dettatura di sistema sospesa (PTT dell'onboarding attivo)"));
    }
    if (qApp)
        qApp->installEventFilter(this);
    m_watching = true;
}

void OnbPushToTalk::stop()
{
    if (m_watching && qApp)
        qApp->removeEventFilter(this);
    m_watching = false;
    // A key still held is reported as released, because the filter that would see its release is
    // gone.
    setDown(false);
    if (m_claimed) {
        m_claimed = false;
        m_claims->release(*this);
        if (!m_claims->claimed())
            qv::log(QStringLiteral("onboarding: dettatura di sistema riattivata"));
    }
}

void OnbPushToTalk::setDown(bool down)
{
    if (m_isDown == down)
        return;
    m_isDown = down;
    Q_EMIT isDownChanged(down);
}

void OnbPushToTalk::handleKey(
    int qtKey, quint32 nativeKeysym, Qt::KeyboardModifiers modifiers, bool press, bool autoRepeat)
{
    if (autoRepeat)
        return;
    if (readSetting(m_defaults, SettingsKeys::holdOptionToDictate)) {
        // The bare Option key of the defaults is Alt here.
        bool down = modifiers.testFlag(Qt::AltModifier);
        // For Alt itself the press or release decides, as the modifier flags can lag behind it.
        // For other keys the flag does: a letter pressed without Alt ends a hold whose release
        // went to another application.
        if (qtKey == Qt::Key_Alt)
            down = press;
        setDown(down);
        return;
    }
    const auto macKey = KeyTable::macKeyCodeForKeysym(nativeKeysym);
    // Only the key code is compared, so the hot key's modifiers play no part; a keysym without a
    // table entry is ignored.
    if (!macKey || *macKey != HotKeyManager::currentHotKey().keyCode)
        return;
    setDown(press);
}

bool OnbPushToTalk::eventFilter(QObject* watched, QEvent* event)
{
    // Every key event reaches each window of the application once, at its window.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        handleKey(key->key(), key->nativeVirtualKey(), key->modifiers(), event->type() == QEvent::KeyPress,
            key->isAutoRepeat());
    }
    return false;
}
