/*
 * Runs one problem report from the confirm click to the answer. sendReport checks canSend, marks
 * the report as in flight, and passes the composed text to the sender. The answer shows a toast in
 * either case and then, if the sheet's object still exists, clears the flag and emits the signals.
 * The sending flag drives both the confirm label and the refusal of a second report.
 */
#include "learning/DictationProblemReport.h"

#include "core/Localization.h"
#include "history/TranscriptionRecord.h"
#include "platform/Log.h"
#include "update/FeedbackClient.h"

#include <QPointer>

DictationProblemReport::DictationProblemReport(Sender sender, Toast toast)
    : m_sender(std::move(sender))
    , m_toast(std::move(toast))
{
    // An empty std::function throws when called, so both callbacks get a default here and the rest
    // of the class can call them unchecked.
    if (!m_sender)
        m_sender = [](const QString& text, std::function<void(bool)> done) {
            // A problem report is not the feedback the prompt waits for: feedbackGiven stays as it is.
            FeedbackClient::sendFeedback(0, text, QString(), nullptr, std::move(done));
        };
    if (!m_toast)
        m_toast = [](const QString& text, QVToastCenter::Kind kind) { QVToastCenter::shared().showToast(text, kind); };
}

QString DictationProblemReport::title()
{
    return translate(QStringLiteral("Segnala per migliorare il modello"), QStringLiteral("Report to Improve Model"));
}

QString DictationProblemReport::subtitle()
{
    return translate(QStringLiteral("Grazie per il feedback: ci aiuta a migliorare il modello. Se vuoi una "
                                    "risposta, passa dal Centro assistenza."),
        QStringLiteral("Thanks for the feedback to help improve our model. If you'd like a reply, please visit our "
                       "Help Center."));
}

QString DictationProblemReport::placeholder()
{
    return translate(
        QStringLiteral("Descrivi cosa ti aspettavi invece"), QStringLiteral("Describe what you expected instead"));
}

QString DictationProblemReport::cancelLabel()
{
    return translate(QStringLiteral("Annulla"), QStringLiteral("Cancel"));
}

QString DictationProblemReport::confirmLabel() const
{
    return m_sending ? translate(QStringLiteral("Invio…"), QStringLiteral("Sending…"))
                     : translate(QStringLiteral("Invia feedback"), QStringLiteral("Send feedback"));
}

bool DictationProblemReport::canSend(const QString& expected) const
{
    // Trimming makes a text of only spaces or line breaks count as empty.
    return !m_sending && !expected.trimmed().isEmpty();
}

void DictationProblemReport::sendReport(const TranscriptionRecord& record, const QString& expected)
{
    if (!canSend(expected))
        return;
    // Set before the sender runs, because a sender may answer before it returns: the answer must
    // find the flag set and be the last to change it.
    m_sending = true;
    Q_EMIT sendingChanged();
    // The sheet may close (and this object go) before the answer: the toast still shows.
    QPointer<DictationProblemReport> self(this);
    // The toast is copied into the callback because m_toast goes away with this object. The
    // QPointer turns null on destruction, which the check after the toast relies on.
    m_sender(FeedbackClient::reportText(record, expected), [self, toast = m_toast](bool ok) {
        if (ok)
            toast(translate(QStringLiteral("Segnalazione inviata"), QStringLiteral("Report sent")),
                QVToastCenter::Kind::success);
        else {
            qv::log(QStringLiteral("segnalazione: invio non riuscito"));
            toast(translate(QStringLiteral("Invio non riuscito, riprova"), QStringLiteral("Couldn't send, try again")),
                QVToastCenter::Kind::off);
        }
        if (!self)
            return;
        // Cleared before the signals go out, so a slot that asks for canSend or confirmLabel
        // already sees the idle state and the user can try again after a failure.
        self->m_sending = false;
        Q_EMIT self->sendingChanged();
        Q_EMIT self->finished(ok ? Outcome::sent : Outcome::failed);
    });
}
