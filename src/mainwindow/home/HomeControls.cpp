/*
 * Small clickable controls drawn by hand, one showing text and one a symbol, and a helper that
 * colours a field's palette to match. A left release inside either control goes through click(),
 * which runs the action given at construction. Colours come from the widget's current scheme at
 * each paint, so the controls store none.
 */
#include "mainwindow/home/HomeControls.h"

#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

LinkButton::LinkButton(const QString& text, const QFont& font, Ink ink, std::function<void()> action, QWidget* parent)
    : KitControl(QAccessible::Link, parent)
    , m_text(text)
    , m_font(font)
    , m_ink(std::move(ink))
    , m_action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LinkButton::click()
{
    // An empty std::function throws when called, so a control without an action does nothing
    // instead.
    if (m_action)
        m_action();
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Rounded up so that fractional metrics do not clip the text, with 2 pixels to spare in width:
    // an advance of 40.3 gives 41 + 2 = 43.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2, int(std::ceil(metrics.height())));
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_ink(QVTheme(QVTheme::schemeOf(this))));
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), 4));
}

void LinkButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the control drops the click, so a press can be abandoned by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

SymbolButton::SymbolButton(const QString& symbol, double points, double opacity, const QString& tip,
    std::function<void()> action, QWidget* parent)
    : KitControl(QAccessible::Button, parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_opacity(opacity)
    , m_action(std::move(action))
{
    setToolTip(tip);
    setCursor(Qt::PointingHandCursor);
    // The square leaves room around the symbol: 12.5 points give ceil(14.5) = 15 pixels a side.
    setFixedSize(int(std::ceil(points + 2)), int(std::ceil(points + 2)));
}

void SymbolButton::click()
{
    if (m_action)
        m_action();
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QVTheme theme(QVTheme::schemeOf(this));
    KitPaint::symbol(painter, m_symbol, QRectF(rect()).center(), m_points, theme.textAt(m_opacity), 0.5);
    paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), 4));
}

void SymbolButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

void applyThemeInk(QWidget* field)
{
    const QVTheme theme(QVTheme::schemeOf(field));
    // Changing a copy keeps the field's other colour roles. The colours are fixed once set, so
    // call this again after the scheme changes.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, theme.text());
    palette.setColor(QPalette::PlaceholderText, theme.textAt(0.4));
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
}
