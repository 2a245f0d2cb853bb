/*
 * Provides the capture control that records nothing and registers no keys, so the shell can call
 * it without testing for null. Its session signals exist and can be connected, but nothing here
 * emits them.
 */
#include "app/shell/CaptureControl.h"

#include "platform/Log.h"

namespace {
class NullCaptureControl final : public CaptureControl {
public:
    void purgeTempRecordings(int maxAgeSeconds) override { Q_UNUSED(maxAgeSeconds) }
    void restoreOutputAfterCrash() override
    {
        // The log line is the only trace that a muted output was left as it was.
        qv::log(QStringLiteral("dettatura: nessuna cattura collegata, muto di un'uscita imprevista non ripristinato"));
    }
    void warmUpRecorder() override { }
    float recorderLevel() const override { return 0.0f; }
    HotKeyInstall installHotKey() override { return HotKeyInstall::unavailable; }
    QString hotKeyUnavailableReason() const override
    {
        return QStringLiteral("registrazione delle scorciatoie non disponibile in questa build");
    }
    QString hotKeyLabel() const override { return QStringLiteral("Alt+Space"); }
    void installEventMonitors() override { }
    void hotkeyPressed() override { }
    void hotkeyReleased() override { }
    void bareOptionPressed() override { }
    void sendBarePress() override { }
    void sendBareRelease() override { }
    void sendOtherKey() override { }
    void sendHotkeyUpThenBareRelease() override { }
    std::optional<QString> remoteDictation(const QString&) override
    {
        // Any command gets a reason back, since an empty optional would tell the caller that it
        // had acted.
        return QStringLiteral("no dictation in this program");
    }
    void stopForGlobalSwitchOff() override { }
};
} // namespace

// Each call makes a separate object with its own signals.
std::shared_ptr<CaptureControl> CaptureControl::makeNull()
{
    return std::make_shared<NullCaptureControl>();
}
