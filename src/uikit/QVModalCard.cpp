/*
 * Lays out and paints a dialog card and turns its keys into button presses. Escape and Return
 * trigger the same two buttons the user can click, so an action set on a button serves both ways.
 * The card's maximum width doubles as its preferred width, from which its height is worked out.
 */
#include "uikit/QVModalCard.h"

#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

QVModalCard::QVModalCard(const Texts& texts, double width, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_cancel(new QVButton(texts.cancel, { ButtonLook::Style::soft }))
    , m_confirm(new QVButton(texts.confirm, { ButtonLook::Style::dark }))
{
    // Its own width where the window has room for it; narrower where not (its texts wrap), never wider.
    setMaximumWidth(int(width));
    setFocusPolicy(Qt::StrongFocus);
    m_confirm->setDefault(true);
    // Installed on the card first, so that widgets and layouts added to it, the caller's content
    // included, become the card's children and are deleted with it.
    auto* column = new QVBoxLayout(this);
    const int p = int(padding);
    column->setContentsMargins(p, p, p, p);
    column->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    // A long title wraps inside the card instead of running past its edge.
    m_title = new KitText(
        texts.title, KitPaint::systemFont(17, QFont::DemiBold), [](const QVTheme& t) { return t.text(); }, true);
    header->addWidget(m_title);
    m_subtitle = new KitText(
        texts.subtitle, KitPaint::systemFont(12.5), [](const QVTheme& t) { return t.textAt(0.64); }, true);
    m_subtitle->setVisible(!texts.subtitle.isEmpty());
    header->addWidget(m_subtitle);
    column->addLayout(header);
    if (content)
        column->addWidget(content);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
}

QSize QVModalCard::sizeHint() const
{
    const int width = maximumWidth();
    // The texts wrap, so the height has to be asked for this width; a plain size hint would not
    // account for the lines they need at it.
    return { width, hasHeightForWidth() ? heightForWidth(width) : QWidget::sizeHint().height() };
}

void QVModalCard::setHeader(const QString& title, const QString& subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString QVModalCard::title() const
{
    return m_title->text();
}

QString QVModalCard::subtitle() const
{
    // isVisible() is false while the card is not on screen, so a text that is not empty counts as
    // well.
    return m_subtitle->isVisible() || !m_subtitle->text().isEmpty() ? m_subtitle->text() : QString();
}

void QVModalCard::setOnCancel(std::function<void()> action)
{
    m_cancel->setAction(std::move(action));
}

void QVModalCard::setOnConfirm(std::function<void()> action)
{
    m_confirm->setAction(std::move(action));
}

void QVModalCard::setConfirmDisabled(bool disabled)
{
    m_confirm->setEnabled(!disabled);
}

void QVModalCard::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPaint::fillAndStroke(painter, KitPaint::rounded(box, radius), theme.settingsWindowColor(), theme.divider(), 1);
}

// Sees only the keys that the focused child leaves unhandled. Returning without the base call
// keeps Escape and Return from travelling on to the parent. The card does not check whether
// confirming is disabled; that is left to trigger().
void QVModalCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_cancel->trigger();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_confirm->trigger();
        return;
    }
    QWidget::keyPressEvent(event);
}
