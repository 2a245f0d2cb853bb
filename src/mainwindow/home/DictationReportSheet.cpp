/*
 * Puts a plain-text editor inside a modal card and ties the card's buttons to a problem report
 * object. Typing and the report's sendingChanged signal both lead to refresh(), which asks the
 * report again what the confirm button should look like, so the sheet keeps no sending state of
 * its own. Confirming hands the record and the text to the report, whose finished signal then
 * decides whether the close callback runs.
 */
#include "mainwindow/home/DictationReportSheet.h"

#include "learning/DictationProblemReport.h"
#include "uikit/KitPaint.h"
#include "uikit/QVButton.h"
#include "uikit/QVModalCard.h"
#include "uikit/QVTheme.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The editor's rounded surface with its outline, behind the text.
class EditorFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        // A stroke is centred on its path, so the box is inset by half of the 1.5 width: the
        // outline stays whole inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        KitPaint::fillAndStroke(p, KitPaint::rounded(box, 12), theme.surface(), theme.textAt(0.75), 1.5);
    }
};

} // namespace

DictationReportSheet::DictationReportSheet(
    TranscriptionRecord record, DictationProblemReport* report, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_record(std::move(record))
    , m_report(report)
    , m_onClose(std::move(onClose))
    , m_editor(new QPlainTextEdit)
{
    auto* frame = new EditorFrame;
    frame->setFixedHeight(150);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(10, 10, 10, 10);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(KitPaint::systemFont(13.5));
    m_editor->setPlaceholderText(DictationProblemReport::placeholder());
    // Tab leaves the field instead of typing a tab (it would trap the keyboard); the prompt names it.
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(DictationProblemReport::placeholder());
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    frameLayout->addWidget(m_editor);

    m_card = new QVModalCard({ DictationProblemReport::title(), DictationProblemReport::subtitle(),
                                 m_report->confirmLabel(), DictationProblemReport::cancelLabel() },
        cardWidth, frame);
    m_card->setOnConfirm([this] { sendReport(); });
    m_card->setOnCancel([this] {
        if (m_onClose)
            m_onClose();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    // The report belongs to the caller and is used without a null check, here and on each refresh.
    connect(m_report, &DictationProblemReport::sendingChanged, this, [this] { refresh(); });
    connect(m_report, &DictationProblemReport::finished, this, [this](DictationProblemReport::Outcome outcome) {
        // A failed send keeps the sheet and its text for another try.
        if (outcome == DictationProblemReport::Outcome::sent && m_onClose)
            m_onClose();
    });
    // No signal has fired yet, so the first state of the button, for an empty text, is set by
    // hand.
    refresh();
}

QString DictationReportSheet::expected() const
{
    return m_editor->toPlainText();
}

void DictationReportSheet::setExpected(const QString& text)
{
    m_editor->setPlainText(text);
}

void DictationReportSheet::sendReport()
{
    // Asked again although the button is disabled when the answer is no: this method is public and
    // can be called without the button.
    if (m_report->canSend(expected()))
        m_report->sendReport(m_record, expected());
}

void DictationReportSheet::refresh()
{
    m_card->setConfirmDisabled(!m_report->canSend(expected()));
    m_card->confirmButton()->setLabel(m_report->confirmLabel());
}
