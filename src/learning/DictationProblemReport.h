#pragma once

#include "uikit/QVToastCenter.h"

#include <QObject>
#include <QString>

#include <functional>

struct TranscriptionRecord;

// The report of a badly recognized dictation: what the report sheet shows and what its confirm sends.
// One object per open sheet; main thread only.
class DictationProblemReport final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { sent, failed };
    Q_ENUM(Outcome)
    // Sends a report text; calls back once, on the main thread, with whether it arrived.
    using Sender = std::function<void(const QString& text, std::function<void(bool)> done)>;
    using Toast = std::function<void(const QString& text, QVToastCenter::Kind kind)>;

    // Empty sender and toast: the feedback request and the shared toast centre.
    explicit DictationProblemReport(Sender sender = {}, Toast toast = {});

    // The sheet's texts, in the UI language.
    [[nodiscard]] static QString title();
    [[nodiscard]] static QString subtitle();
    [[nodiscard]] static QString placeholder();
    [[nodiscard]] static QString cancelLabel();
    [[nodiscard]] QString confirmLabel() const;
    // The confirm button needs some non-blank expected text and no report in flight.
    [[nodiscard]] bool canSend(const QString& expected) const;
    [[nodiscard]] bool isSending() const { return m_sending; }

    // Sends the record with what the user expected; ignored while a report is in flight or with a blank
    // text. On success a "Report sent" toast, on failure a "Couldn't send" one (the sheet keeps the text).
    void sendReport(const TranscriptionRecord& record, const QString& expected);

Q_SIGNALS:
    void sendingChanged();
    // The report's end: on sent the sheet closes, on failed it stays open for another try.
    void finished(DictationProblemReport::Outcome outcome);

private:
    Sender m_sender;
    Toast m_toast;
    bool m_sending = false;
};
