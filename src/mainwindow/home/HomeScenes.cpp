#include "mainwindow/home/HomeScenes.h"

#include "history/InsightsComputation.h"
#include "mainwindow/home/DictationHomeView.h"
#include "mainwindow/home/HomeFeedbackCard.h"
#include "mainwindow/home/HomeFeedbackSending.h"
#include "mainwindow/home/StatisticsColumn.h"
#include "platform/Clock.h"
#include "uikit/QVToastCenter.h"

#include <QVBoxLayout>

namespace HomeScenes {

namespace {

// Still frames: time stands at a fixed morning and nothing scheduled ever runs.
class StillClock final : public Clock, public Scheduler {
public:
    QDateTime now() const override { return QDateTime(QDate(2025, 3, 14), QTime(10, 30), QTimeZone::utc()); }
    std::chrono::milliseconds uptime() const override { return std::chrono::milliseconds(0); }
    Token schedule(std::chrono::milliseconds, std::function<void()>) override { return ++m_next; }
    void cancel(Token) override { }

private:
    Token m_next = 0;
};

StillClock& still()
{
    static StillClock clock;
    return clock;
}

QVToastCenter& sceneToasts()
{
    static QVToastCenter toasts(still(), still(), [] {});
    return toasts;
}

DictationHomeServices sceneServices()
{
    DictationHomeServices s;
    s.toasts = &sceneToasts();
    s.clock = &still();
    s.scheduler = &still();
    s.zone = QTimeZone::utc();
    return s;
}

TranscriptionRecord sample(int minutesAgo, const QString& raw, const QString& finalText)
{
    TranscriptionRecord record = TranscriptionRecord::make(
        still().now().addSecs(-60 * minutesAgo), raw, finalText, QStringLiteral("org.gnome.TextEditor"), 8.0);
    return record;
}

DictationHomeView* page(std::optional<std::vector<TranscriptionRecord>> records)
{
    auto* view = new DictationHomeView(sceneServices(), std::move(records));
    view->reload();
    return view;
}

QWidget* padded(QWidget* view, int margin)
{
    auto* frame = new QWidget;
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(view);
    layout->addStretch(1);
    return frame;
}

HomeFeedbackCard* card()
{
    static std::shared_ptr<HomeFeedbackSending> sender = HomeFeedbackSending::makeNull();
    return new HomeFeedbackCard(*sender, still(), [] {});
}

} // namespace

std::vector<TranscriptionRecord> sampleRecords()
{
    std::vector<TranscriptionRecord> records;
    auto add = [&](TranscriptionRecord r) { records.push_back(std::move(r)); };
    TranscriptionRecord first = sample(12, QStringLiteral("ciao marco ti confermo la riunione di domani alle dieci"),
        QStringLiteral("Ciao Marco, ti confermo la riunione di domani alle 10."));
    first.audioFile = first.id + QStringLiteral(".m4a");
    add(first);
    TranscriptionRecord second = sample(47, QStringLiteral("ricordami di comprare il caffè e il latte"),
        QStringLiteral("Ricordami di comprare il caffè e il latte."));
    second.title = QStringLiteral("Spesa");
    add(second);
    TranscriptionRecord third = sample(95,
        QStringLiteral("allora il rilascio slitta a giovedì perché dobbiamo ancora sistemare i test di integrazione "
                       "del modulo di sincronizzazione"),
        QStringLiteral("Il rilascio slitta a giovedì: dobbiamo ancora sistemare i test di integrazione del modulo di "
                       "sincronizzazione e rivedere la migrazione del database prima di aprire la beta ai primi "
                       "clienti. Ne parliamo alla riunione di domani con tutto il team."));
    third.audioFile = third.id + QStringLiteral(".m4a");
    third.aiText = std::nullopt;
    add(third);
    TranscriptionRecord fourth
        = sample(180, QStringLiteral("grazie mille a presto"), QStringLiteral("Grazie mille, a presto!"));
    fourth.aiText = QStringLiteral("Grazie mille, a presto!");
    fourth.finalText = fourth.raw;
    add(fourth);
    add(sample(260, QStringLiteral("nota per me stesso controllare le fatture di febbraio"),
        QStringLiteral("Nota per me: controllare le fatture di febbraio.")));
    add(sample(1500, QStringLiteral("buongiorno a tutti"), QStringLiteral("Buongiorno a tutti.")));
    add(sample(3000, QStringLiteral("scrivi a giulia per il preventivo"),
        QStringLiteral("Scrivi a Giulia per il preventivo.")));
    return records;
}

QList<UIShots::Scene> scenes()
{
    return {
        { QStringLiteral("home-page"), 900, 760,
            [](ColorScheme) {
                auto* view = page(sampleRecords());
                view->rowHoverChanged(true, view->records().front());
                return view;
            } },
        { QStringLiteral("home-page-editing"), 900, 760,
            [](ColorScheme) {
                auto* view = page(sampleRecords());
                view->applyShotPreset({ 2, HomeShotPreset::State::editing });
                return view;
            } },
        { QStringLiteral("home-page-notice"), 900, 760,
            [](ColorScheme) {
                auto* view = page(sampleRecords());
                view->applyShotPreset({ 2, HomeShotPreset::State::noticeLearned });
                return view;
            } },
        { QStringLiteral("home-page-search"), 900, 760,
            [](ColorScheme) {
                auto* view = page(sampleRecords());
                view->setSearching(true);
                view->setQuery(QStringLiteral("xyz "));
                return view;
            } },
        { QStringLiteral("home-page-new"), 900, 760, [](ColorScheme) { return page(std::nullopt); } },
        { QStringLiteral("home-feedback-card"), 700, 200, [](ColorScheme) { return padded(card(), 20); } },
        { QStringLiteral("home-feedback-card-expanded"), 700, 320,
            [](ColorScheme) {
                auto* c = card();
                c->expand();
                c->setRating(4);
                c->setText(QStringLiteral("Vorrei poter scegliere la lingua per ogni app."));
                return padded(c, 20);
            } },
        { QStringLiteral("home-statistics"), 320, 820,
            [](ColorScheme) {
                auto* column = new StatisticsColumn;
                const auto records = sampleRecords();
                column->setFigures(computeInsights(records, std::nullopt, QTimeZone::utc(), still().now()), records,
                    QTimeZone::utc(), still().now().date());
                return padded(column, 20);
            } },
    };
}

} // namespace HomeScenes
