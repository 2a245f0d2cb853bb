#pragma once

#include "history/TranscriptionRecord.h"

#include <QWidget>

#include <functional>

class DictationProblemReport;
class QPlainTextEdit;
class QVModalCard;

// The report sheet of one history record: what the user expected instead, sent through the problem
// report. Cancel closes at any time; a send closes the sheet only once it arrived.
class DictationReportSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr double cardWidth = 500;

    DictationReportSheet(TranscriptionRecord record, DictationProblemReport* report, std::function<void()> onClose,
        QWidget* parent = nullptr);

    [[nodiscard]] QString expected() const;
    void setExpected(const QString& text);
    void sendReport();
    [[nodiscard]] QVModalCard* card() const { return m_card; }

private:
    void refresh();

    TranscriptionRecord m_record;
    DictationProblemReport* m_report;
    std::function<void()> m_onClose;
    QPlainTextEdit* m_editor;
    QVModalCard* m_card;
};
