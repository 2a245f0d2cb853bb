// The home page's seams before their subsystems exist: each says no, with a toast or a failure and a
// log line, never a pretended success.
#include "mainwindow/home/HomeAudioPlaying.h"
#include "mainwindow/home/HomeFeedbackSending.h"
#include "mainwindow/home/HomeProblemReporting.h"

#include "core/Localization.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "uikit/QVToastCenter.h"

namespace {

class NullAudioPlaying final : public HomeAudioPlaying {
public:
    // Only a reference is kept, so the toast centre must outlive this object.
    explicit NullAudioPlaying(QVToastCenter& toasts)
        : m_toasts(toasts)
    {
    }
    std::optional<QString> playingID() const override { return std::nullopt; }
    // Changes no state: playingID() still gives nullopt afterwards, and the toast is the user's
    // only sign of the refused request.
    void toggle(const QString& id, const std::optional<QString>&) override
    {
        qv::log(QStringLiteral("audio: riproduzione non disponibile (") + id + QStringLiteral(")"));
        m_toasts.showToast(
            translate(QStringLiteral("Riproduzione non disponibile"), QStringLiteral("Playback not available")),
            QVToastCenter::Kind::off);
    }
    void stop() override { }
    // The callback can be dropped because the playing state does not change, so there would be
    // nothing to announce.
    void setOnChange(std::function<void()>) override { }

private:
    QVToastCenter& m_toasts;
};

class NullProblemReporting final : public HomeProblemReporting {
public:
    explicit NullProblemReporting(QVToastCenter& toasts)
        : m_toasts(toasts)
    {
    }
    void openReport(const TranscriptionRecord& record, QWidget*, std::function<void()> onClose) override
    {
        qv::log(QStringLiteral("home: segnalazione non disponibile (") + record.id + QStringLiteral(")"));
        m_toasts.showToast(
            translate(QStringLiteral("Segnalazione non disponibile"), QStringLiteral("Reporting not available")),
            QVToastCenter::Kind::off);
        // With no report window to wait for, the close callback runs before openReport() returns.
        // A caller must therefore have its own state ready before calling.
        if (onClose)
            onClose();
    }

private:
    QVToastCenter& m_toasts;
};

class NullFeedbackSending final : public HomeFeedbackSending {
public:
    void sendFeedback(int rating, const QString&, std::function<void(bool)> done) override
    {
        qv::log(QStringLiteral("feedback: invio non disponibile (rating %1)").arg(rating));
        // The failure is passed through onMain(), with a copy of the callback in the lambda so
        // that it does not depend on the caller's argument. An empty callback is skipped, since
        // calling it would throw.
        if (done)
            onMain([done] { done(false); });
    }
};

} // namespace

// The shared object refers to the toast centre without owning it, so holders must let go of it
// before the centre is destroyed.
std::shared_ptr<HomeAudioPlaying> HomeAudioPlaying::makeNull(QVToastCenter& toasts)
{
    return std::make_shared<NullAudioPlaying>(toasts);
}

std::shared_ptr<HomeProblemReporting> HomeProblemReporting::makeNull(QVToastCenter& toasts)
{
    return std::make_shared<NullProblemReporting>(toasts);
}

// Takes no toast centre: the refusal reaches the caller as false through the callback, and showing
// it is the caller's part.
std::shared_ptr<HomeFeedbackSending> HomeFeedbackSending::makeNull()
{
    return std::make_shared<NullFeedbackSending>();
}
