/*
 * Lays out an inline text editor with a hint and two buttons, as tall as its text asks for. Each
 * change to the text runs refresh, which updates Save, announces a new size and places the
 * children by hand; draftChanged follows. The frame is painted by this widget and not by the text
 * edit, so painting, placing and the height reported to the parent all rest on textAreaHeight.
 * Cancelling and saving are only signalled: closing the editor is left to the owner.
 */
#include "mainwindow/home/CorrectionEditor.h"

#include "core/Localization.h"
#include "mainwindow/home/HomeControls.h"
#include "mainwindow/home/HomeRules.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include <cmath>

namespace {
constexpr int footerGap = 10;
constexpr int buttonGap = 8;
} // namespace

CorrectionEditor::CorrectionEditor(QWidget* parent)
    : QWidget(parent)
    , m_text(new QPlainTextEdit(this))
    , m_hint(new KitText(
          translate(QStringLiteral("Correggi le parole sbagliate: Quenvale impara dalle tue correzioni."),
              QStringLiteral("Fix the wrong words: Quenvale learns from your corrections.")),
          KitPaint::systemFont(11.5), [](const QVTheme& t) { return t.textAt(0.4); }, true, this))
    , m_cancel(new QVButton(translate(QStringLiteral("Annulla"), QStringLiteral("Cancel")),
          { ButtonLook::Style::ghost, true, false, false }, this))
    , m_save(new QVButton(translate(QStringLiteral("Salva"), QStringLiteral("Save")),
          { ButtonLook::Style::primary, true, false, false }, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(KitPaint::systemFont(14));
    // The text edit is transparent so that the box drawn in paintEvent shows behind the text.
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_text->document()->setDocumentMargin(0);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->installEventFilter(this);
    m_cancel->setToolTip(translate(QStringLiteral("Annulla (esc)"), QStringLiteral("Cancel (esc)")));
    m_save->setToolTip(translate(QStringLiteral("Salva (Ctrl+Invio)"), QStringLiteral("Save (Ctrl+Enter)")));
    m_cancel->setAction([this] { Q_EMIT cancelRequested(); });
    // The draft is checked again here, so saveRequested isn't emitted for text that may not be
    // saved, however the action was reached.
    m_save->setAction([this] {
        if (HomeRules::canSaveCorrection(draft()))
            Q_EMIT saveRequested();
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        refresh();
        Q_EMIT draftChanged(draft());
    });
    // No text change has fired yet, so this sets the first state of Save and the first layout.
    refresh();
}

void CorrectionEditor::setDraft(const QString& text)
{
    // An owner that hands each draftChanged back through here causes no loop, and typing keeps its
    // cursor and undo history, which setPlainText would reset.
    if (text == draft())
        return;
    m_text->setPlainText(text);
    m_text->moveCursor(QTextCursor::End);
}

QString CorrectionEditor::draft() const
{
    return m_text->toPlainText();
}

void CorrectionEditor::focusText()
{
    m_text->setFocus(Qt::OtherFocusReason);
}

double CorrectionEditor::textAreaHeight() const
{
    return HomeRules::correctionEditorHeight(draft());
}

int CorrectionEditor::heightForWidth(int width) const
{
    const int buttons = std::max(m_cancel->sizeHint().height(), m_save->sizeHint().height());
    // This has to match the width left by place. With a width of 400, Cancel 70 and Save 60, both
    // give 246 for the hint.
    const int hintWidth = width - m_cancel->sizeHint().width() - m_save->sizeHint().width() - 2 * buttonGap - 8;
    // The hint asks for two lines at most and is measured at no less than 40, so a narrow width
    // can't make the editor very tall.
    const int hint = std::min(m_hint->heightForWidth(std::max(hintWidth, 40)),
        int(std::ceil(2 * QFontMetricsF(KitPaint::systemFont(11.5)).lineSpacing())));
    return int(std::ceil(textAreaHeight())) + footerGap + std::max(buttons, hint);
}

QSize CorrectionEditor::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

void CorrectionEditor::refresh()
{
    m_save->setEnabled(HomeRules::canSaveCorrection(draft()));
    // updateGeometry only asks the parent layout for the new height. place runs now with the old
    // one, and again from resizeEvent if the size changes.
    updateGeometry();
    place();
    update();
}

void CorrectionEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyThemeInk(m_text);
}

void CorrectionEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void CorrectionEditor::place()
{
    const int area = int(std::ceil(textAreaHeight()));
    // The text sits 6 in from the sides and 8 from top and bottom: a width of 400 and an area of
    // 60 give 388 by 44.
    m_text->setGeometry(6, 8, std::max(0, width() - 12), std::max(0, area - 16));
    const QSize save = m_save->sizeHint();
    const QSize cancel = m_cancel->sizeHint();
    const int footerTop = area + footerGap;
    const int footerHeight = std::max(0, height() - footerTop);
    m_save->setGeometry(
        width() - save.width(), footerTop + (footerHeight - save.height()) / 2, save.width(), save.height());
    m_cancel->setGeometry(m_save->x() - buttonGap - cancel.width(), footerTop + (footerHeight - cancel.height()) / 2,
        cancel.width(), cancel.height());
    const int hintWidth = std::max(0, m_cancel->x() - buttonGap - 8);
    // Clamped to the footer's height, and measured at a width of at least 1 even when the buttons
    // leave no room.
    const int hintHeight = std::min(footerHeight, m_hint->heightForWidth(std::max(hintWidth, 1)));
    m_hint->setGeometry(0, footerTop + (footerHeight - hintHeight) / 2, hintWidth, hintHeight);
}

void CorrectionEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    // The half-pixel inset puts the one-pixel stroke on whole pixels instead of blurring it over
    // two.
    const QRectF area(0.5, 0.5, width() - 1.0, textAreaHeight() - 1.0);
    KitPaint::fillAndStroke(
        painter, KitPaint::rounded(area, 10), theme.background(), KitPaint::withOpacity(theme.accent(), 0.75), 1);
}

// Sees the keys before the text edit does, so Escape and Ctrl or Super with Return are consumed
// here and add no line. A plain Return passes through and breaks the line.
bool CorrectionEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            Q_EMIT cancelRequested();
            return true;
        }
        const bool submit = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (submit && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            // Goes through the button, so a shortcut and a click share the same check of the
            // draft.
            m_save->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
