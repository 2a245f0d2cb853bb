/*
 * Builds the list of named scenes that picture the update alerts and the feedback form in their
 * various states. Alerts come from the same Updater and FeedbackPrompt functions that make them
 * elsewhere, fed with sample data, and are framed at their measured height; the form has a fixed
 * frame. Each scene holds a function that creates a new widget, so the states do not affect one
 * another. Calling scenes() already creates widgets for measuring, so the QApplication must exist
 * first.
 */
#include "update/UpdateScenes.h"

#include "update/FeedbackPrompt.h"
#include "update/FeedbackView.h"
#include "update/UpdateInstaller.h"
#include "update/Updater.h"

namespace UpdateScenes {

namespace {
UpdateFeedEntry sampleEntry(const QString& changelog)
{
    UpdateFeedEntry entry;
    entry.version = QStringLiteral("1.4.0");
    entry.url = QStringLiteral("https://app.quenvale.app/releases/quenvale-1.4.0.tar.gz");
    entry.changelog = changelog;
    return entry;
}

const QString sampleNotes = QStringLiteral(
    "• Dettatura più rapida sui testi lunghi\n• Il dizionario impara dalle correzioni\n• Nuovo riquadro delle novità");

// make runs once here for the measurement and again whenever the scene is built, so it must be
// repeatable and give the same texts each time; otherwise the frame and the view would differ in
// height.
UIShots::Scene alertScene(const QString& name, std::function<UpdateAlert()> make)
{
    // The frame takes the height the texts need at the alert's width.
    const UpdateAlertView probe(make());
    const double height = probe.heightForWidth(UpdateAlertView::viewWidth);
    // make is moved only now, after the probe has used it. The closure owns it from here on, since
    // the scene outlives this call.
    return { name, UpdateAlertView::viewWidth, height, [make = std::move(make)](ColorScheme) {
                auto* view = new UpdateAlertView(make());
                view->setFixedSize(UpdateAlertView::viewWidth, view->heightForWidth(UpdateAlertView::viewWidth));
                return static_cast<QWidget*>(view);
            } };
}

// A form that never sends: the scenes show its states.
FeedbackView* feedbackForm()
{
    auto* view = new FeedbackView(nullptr, [] {});
    // The sender drops its completion callback, so no answer ever arrives by itself. A scene that
    // needs an outcome calls finishSend() directly.
    view->setSender([](int, const QString&, const QString&, std::function<void(bool)>) {});
    return view;
}
} // namespace

QList<UIShots::Scene> scenes()
{
    QList<UIShots::Scene> list;
    list.append(alertScene(QStringLiteral("update-available"),
        [] { return Updater::makeUpdateAlert(sampleEntry(sampleNotes), QStringLiteral("1.3.2")); }));
    // The empty changelog is the only difference from the scene before, which shows the alert
    // without its notes.
    list.append(alertScene(QStringLiteral("update-available-no-notes"),
        [] { return Updater::makeUpdateAlert(sampleEntry(QString()), QStringLiteral("1.3.2")); }));
    list.append(alertScene(
        QStringLiteral("update-up-to-date"), [] { return Updater::upToDateAlert(QStringLiteral("1.4.0")); }));
    list.append(alertScene(QStringLiteral("update-check-failed"), [] { return Updater::checkFailedAlert(); }));
    // Takes the installer's own text for a failed signature, so the picture follows any change to
    // that message.
    list.append(alertScene(QStringLiteral("update-failed"),
        [] { return Updater::failureAlert(UpdateInstaller::message(UpdateInstaller::Error::signature)); }));
    list.append(alertScene(QStringLiteral("update-whats-new"),
        [] { return FeedbackPrompt::whatsNewAlert(QStringLiteral("1.4.0"), sampleNotes); }));
    list.append(alertScene(QStringLiteral("feedback-prompt"), [] { return FeedbackPrompt::promptAlert(); }));

    const double w = FeedbackView::viewWidth;
    const double h = FeedbackView::viewHeight;
    list.append(
        { QStringLiteral("feedback-form"), w, h, [](ColorScheme) { return static_cast<QWidget*>(feedbackForm()); } });
    list.append({ QStringLiteral("feedback-form-filled"), w, h, [](ColorScheme) {
                     FeedbackView* view = feedbackForm();
                     view->setRating(4);
                     view->setText(QStringLiteral("La dettatura è ottima, ma la punteggiatura nei messaggi a volte "
                                                  "sparisce."));
                     view->setEmail(QStringLiteral("giulia@example.com"));
                     return static_cast<QWidget*>(view);
                 } });
    list.append({ QStringLiteral("feedback-form-sending"), w, h, [](ColorScheme) {
                     FeedbackView* view = feedbackForm();
                     view->setRating(5);
                     // No finishSend() follows, which leaves the send pending for the picture.
                     view->send();
                     return static_cast<QWidget*>(view);
                 } });
    list.append({ QStringLiteral("feedback-form-error"), w, h, [](ColorScheme) {
                     FeedbackView* view = feedbackForm();
                     view->setRating(2);
                     view->setText(QStringLiteral("Il microfono non viene trovato dopo la sospensione."));
                     view->send();
                     // Plays the failed answer by hand; it comes after send(), as a real reply
                     // would.
                     view->finishSend(false);
                     return static_cast<QWidget*>(view);
                 } });
    list.append({ QStringLiteral("feedback-thanks"), w, h, [](ColorScheme) {
                     FeedbackView* view = feedbackForm();
                     view->setRating(5);
                     view->send();
                     // Same sequence as the error scene, but with a successful answer, which leads
                     // to the thanks.
                     view->finishSend(true);
                     return static_cast<QWidget*>(view);
                 } });
    return list;
}

} // namespace UpdateScenes
