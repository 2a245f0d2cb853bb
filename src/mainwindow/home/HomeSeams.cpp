// The home page's seams on the real player, problem report and feedback request.
#include "mainwindow/home/HomeAudioPlaying.h"
#include "mainwindow/home/HomeFeedbackSending.h"
#include "mainwindow/home/HomeProblemReporting.h"

#include "learning/DictationProblemReport.h"
#include "learning/QVDictationPlayer.h"
#include "mainwindow/home/DictationReportSheet.h"
#include "uikit/blocks/SheetOverlay.h"
#include "update/FeedbackClient.h"

#include <QPointer>

namespace {

// Forwards playback calls to a player it co-owns, and keeps at most one change listener on it.
class PlayerSeam final : public HomeAudioPlaying {
public:
    explicit PlayerSeam(std::shared_ptr<QVDictationPlayer> player)
        : m_player(std::move(player))
    {
    }
    std::optional<QString> playingID() const override { return m_player->playingID(); }
    void toggle(const QString& id, const std::optional<QString>& audioFile) override
    {
        // The player shows its own toast when playback cannot start.
        (void)m_player->toggle(id, audioFile);
    }
    void stop() override { m_player->stop(); }
    void setOnChange(std::function<void()> changed) override
    {
        // Drops the previous listener first, so setting a new one replaces it instead of adding a
        // second call per change. An empty function just removes the listener; on the first call
        // there is no connection and this does nothing.
        QObject::disconnect(m_connection);
        if (changed)
            m_connection
                = QObject::connect(m_player.get(), &QVDictationPlayer::playingIDChanged, m_player.get(), changed);
    }

private:
    std::shared_ptr<QVDictationPlayer> m_player;
    QMetaObject::Connection m_connection;
};

// Opens the report sheet in an overlay and ties the report's lifetime to both the overlay and the
// request.
class ReportSeam final : public HomeProblemReporting {
public:
    void openReport(const TranscriptionRecord& record, QWidget* host, std::function<void()> onClose) override
    {
        // The report outlives a cancelled sheet so a request in flight still ends with its toast.
        auto* report = new DictationProblemReport;
        // The sheet needs the close function before the overlay exists, and the overlay needs the
        // sheet. This shared holder is captured empty and filled below; its QPointer turns null
        // once the overlay is destroyed.
        auto overlay = std::make_shared<QPointer<SheetOverlay>>();
        auto close = [overlay, onClose] {
            if (*overlay)
                (*overlay)->deleteLater();
            if (onClose)
                onClose();
        };
        // Covers a request that ends after the overlay has gone: nothing else would delete the
        // report then. While the overlay is still there, the report is kept for the sheet.
        QObject::connect(report, &DictationProblemReport::finished, report, [report, overlay] {
            if (!*overlay)
                report->deleteLater();
        });
        auto* sheet = new DictationReportSheet(record, report, close);
        *overlay = new SheetOverlay(sheet, host);
        // Covers the other order: the overlay goes while nothing is being sent. If a request is in
        // flight, deletion is left to the finished handler above.
        QObject::connect(*overlay, &QObject::destroyed, report, [report] {
            if (!report->isSending())
                report->deleteLater();
        });
    }
};

class FeedbackSeam final : public HomeFeedbackSending {
public:
    explicit FeedbackSeam(UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    void sendFeedback(int rating, const QString& text, std::function<void(bool)> done) override
    {
        FeedbackClient::sendFeedback(rating, text, QString(), &m_defaults, std::move(done));
    }

private:
    // Held by reference, so the settings must outlive this object.
    UserDefaults& m_defaults;
};

} // namespace

std::shared_ptr<HomeAudioPlaying> HomeAudioPlaying::makeReal(std::shared_ptr<QVDictationPlayer> player)
{
    return std::make_shared<PlayerSeam>(std::move(player));
}

std::shared_ptr<HomeProblemReporting> HomeProblemReporting::makeReal()
{
    return std::make_shared<ReportSeam>();
}

std::shared_ptr<HomeFeedbackSending> HomeFeedbackSending::makeReal(UserDefaults& defaults)
{
    return std::make_shared<FeedbackSeam>(defaults);
}
