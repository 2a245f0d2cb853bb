/*
 * Builds the small widgets, layouts and cards of the admin pages, and draws their symbols. Colours
 * travel as functions of the theme, and the widgets painted here look up the scheme on each paint.
 * The cards are put together from row and column layouts, which widgetWith turns into a widget a
 * card can hold. The factories return widgets without a parent, so the caller must place them in a
 * layout or give them an owner.
 */
#include "admin/AdminParts.h"

#include "uikit/DisplayFonts.h"
#include "uikit/KitMoreSymbols.h"
#include "uikit/KitPaint.h"
#include "uikit/QVCard.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace AdminParts {

Ink ink()
{
    return [](const QVTheme& theme) { return theme.text(); };
}

// The opacity is captured by value, so the function can be kept and called long after this
// returns.
Ink inkAt(double opacity)
{
    return [opacity](const QVTheme& theme) { return theme.textAt(opacity); };
}

Ink accent()
{
    return [](const QVTheme& theme) { return theme.accent(); };
}

// Points are offsets from the centre c in fractions of s, half the size, with y growing downwards:
// at size 20, -s * 0.7 lies 7 above the centre. Names not drawn here go to KitMoreSymbols if it
// has them, otherwise to KitPaint. The save and restore around it all leave the caller's pen,
// brush and hints as they were.
void paintSymbol(QPainter& painter, const QString& name, QPointF c, double size, const QColor& color)
{
    const double s = size / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the size, but at least 1.2 so small symbols stay visible: size 15 gives 1.5, size
    // 10 gives 1.2.
    QPen pen(color, std::max(1.2, size / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto chevron = [&](QPointF a, QPointF b, QPointF d) { painter.drawPolyline(QList<QPointF> { a, b, d }); };
    if (name == QLatin1String("chevron.left")) {
        chevron(c + QPointF(s * 0.3, -s * 0.7), c + QPointF(-s * 0.4, 0), c + QPointF(s * 0.3, s * 0.7));
    } else if (name == QLatin1String("chevron.right")) {
        chevron(c + QPointF(-s * 0.3, -s * 0.7), c + QPointF(s * 0.4, 0), c + QPointF(-s * 0.3, s * 0.7));
    } else if (name == QLatin1String("chevron.up")) {
        chevron(c + QPointF(-s * 0.7, s * 0.35), c + QPointF(0, -s * 0.35), c + QPointF(s * 0.7, s * 0.35));
    } else if (name == QLatin1String("chevron.down")) {
        chevron(c + QPointF(-s * 0.7, -s * 0.35), c + QPointF(0, s * 0.35), c + QPointF(s * 0.7, -s * 0.35));
    } else if (name == QLatin1String("arrow.right")) {
        painter.drawLine(c + QPointF(-s * 0.8, 0), c + QPointF(s * 0.8, 0));
        chevron(c + QPointF(s * 0.3, -s * 0.5), c + QPointF(s * 0.8, 0), c + QPointF(s * 0.3, s * 0.5));
    } else if (name == QLatin1String("hourglass")) {
        painter.drawLine(c + QPointF(-s * 0.6, -s * 0.85), c + QPointF(s * 0.6, -s * 0.85));
        painter.drawLine(c + QPointF(-s * 0.6, s * 0.85), c + QPointF(s * 0.6, s * 0.85));
        // The two diagonals cross at the centre and form the upper and lower bulbs between the
        // bars.
        painter.drawPolyline(QList<QPointF> { c + QPointF(-s * 0.45, -s * 0.85), c + QPointF(s * 0.45, s * 0.85) });
        painter.drawPolyline(QList<QPointF> { c + QPointF(s * 0.45, -s * 0.85), c + QPointF(-s * 0.45, s * 0.85) });
    } else if (name == QLatin1String("person.slash")) {
        painter.drawEllipse(c + QPointF(0, -s * 0.35), s * 0.3, s * 0.3);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this is the upper half of the circle: the shoulders.
        painter.drawArc(QRectF(c.x() - s * 0.65, c.y() + s * 0.1, s * 1.3, s * 1.3), 0, 180 * 16);
        painter.drawLine(c + QPointF(-s * 0.85, -s * 0.85), c + QPointF(s * 0.85, s * 0.85));
    } else if (name == QLatin1String("exclamationmark.triangle.fill")) {
        QPainterPath triangle;
        triangle.moveTo(c + QPointF(0, -s * 0.9));
        triangle.lineTo(c + QPointF(s * 0.95, s * 0.8));
        triangle.lineTo(c + QPointF(-s * 0.95, s * 0.8));
        triangle.closeSubpath();
        painter.fillPath(triangle, color);
        QPen mark(Qt::white, std::max(1.2, size / 9), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(mark);
        painter.drawLine(c + QPointF(0, -s * 0.3), c + QPointF(0, s * 0.2));
        // The round cap turns this single point into a dot as wide as the pen.
        painter.drawPoint(c + QPointF(0, s * 0.5));
    } else if (name == QLatin1String("hammer")) {
        painter.drawLine(c + QPointF(-s * 0.7, s * 0.8), c + QPointF(s * 0.2, -s * 0.1));
        // The brush is set after the handle and fills only the head; the restore at the end clears
        // it again.
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(c.x() - s * 0.2, c.y() - s * 0.9, s * 1.1, s * 0.6), s * 0.1, s * 0.1);
    } else if (name == QLatin1String("lock.shield")) {
        QPainterPath shield;
        shield.moveTo(c + QPointF(0, -s * 0.9));
        shield.lineTo(c + QPointF(s * 0.8, -s * 0.6));
        shield.quadTo(c + QPointF(s * 0.8, s * 0.6), c + QPointF(0, s * 0.95));
        // Mirrors the right side back up to the left shoulder; closing the path adds the last edge
        // to the tip.
        shield.quadTo(c + QPointF(-s * 0.8, s * 0.6), c + QPointF(-s * 0.8, -s * 0.6));
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawRect(QRectF(c.x() - s * 0.28, c.y() - s * 0.05, s * 0.56, s * 0.45));
        painter.drawArc(QRectF(c.x() - s * 0.2, c.y() - s * 0.4, s * 0.4, s * 0.5), 0, 180 * 16);
    } else if (KitMoreSymbols::has(name)) {
        // This call takes the half size s, the fallback below the full size.
        KitMoreSymbols::draw(painter, name, c, s, color);
    } else {
        KitPaint::symbol(painter, name, c, size, color);
    }
    painter.restore();
}

namespace {
class SymbolView final : public QWidget {
public:
    SymbolView(QString name, double size, Ink color)
        : m_name(std::move(name))
        , m_size(size)
        , m_color(std::move(color))
    {
        // The side is 1.3 times the size, rounded up, which leaves room for strokes around the
        // symbol: size 15 gives 20.
        setFixedSize(int(std::ceil(size * 1.3)), int(std::ceil(size * 1.3)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The centre is taken from a QRectF because the integer one rounds: for a side of 20 it
        // gives 10, not 9.
        paintSymbol(painter, m_name, QRectF(rect()).center(), m_size, m_color(QVTheme(QVTheme::schemeOf(this))));
    }

private:
    QString m_name;
    double m_size;
    Ink m_color;
};
} // namespace

QWidget* symbol(const QString& name, double size, Ink color)
{
    return new SymbolView(name, size, std::move(color));
}

KitText* text(const QString& text, double points, Ink color, QFont::Weight weight, bool wraps)
{
    return new KitText(text, KitPaint::systemFont(points, weight), std::move(color), wraps);
}

KitText* serif(const QString& text, double points, double tracking)
{
    auto* label = new KitText(text, displayTitleFont(points), ink());
    label->setLetterSpacing(tracking);
    return label;
}

KitText* mono(const QString& text, double points, Ink color, QFont::Weight weight, double tracking)
{
    auto* label = new KitText(text, KitPaint::monospacedFont(points, weight), std::move(color));
    label->setLetterSpacing(tracking);
    return label;
}

// Margins are set to zero because a new layout otherwise takes the style's own. A given parent
// gets this as its layout; without one, the layout must be added to another or passed to
// widgetWith.
QHBoxLayout* row(int spacing, QWidget* parent)
{
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(int spacing, QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// setLayout hands the layout to the new widget and makes the widgets already in it its children,
// so deleting the result frees them all.
QWidget* widgetWith(QBoxLayout* layout)
{
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

namespace {
class Hairline final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).divider());
    }
};
} // namespace

QWidget* hairline()
{
    auto* line = new Hairline;
    line->setFixedHeight(1);
    return line;
}

// current is a reference, so the caller's pointer moves to next, or to null when the holder is
// left empty. next must be a different widget from current, which is about to be deleted.
void replaceChild(QVBoxLayout* holder, QWidget*& current, QWidget* next)
{
    if (current) {
        holder->removeWidget(current);
        // Leaving the layout does not hide a widget, so without this the old one could stay
        // visible over the new until it is deleted.
        current->hide();
        // Deletion waits for the event loop, so a handler still running inside the old widget can
        // finish first.
        current->deleteLater();
    }
    current = next;
    if (next)
        holder->addWidget(next);
}

QWidget* placeholderCard(const QString& symbolName, const QString& message)
{
    auto* line = row(10);
    line->addWidget(symbol(symbolName, 15, inkAt(0.4)), 0, Qt::AlignVCenter);
    // The stretch of 1 gives the message all the width the symbol leaves, and it wraps within
    // that.
    line->addWidget(text(message, 13, inkAt(0.64), QFont::Normal, true), 1, Qt::AlignVCenter);
    return new QVCard(widgetWith(line));
}

QWidget* errorCard(const QString& message)
{
    auto* heading = row(8);
    heading->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), 15, accent()), 0, Qt::AlignVCenter);
    heading->addWidget(text(QStringLiteral("Impossibile caricare"), 15, ink(), QFont::DemiBold), 0, Qt::AlignVCenter);
    heading->addStretch(1);
    auto* stack = column(6);
    stack->addLayout(heading);
    stack->addWidget(text(message, 13, inkAt(0.64), QFont::Normal, true));
    return new QVCard(widgetWith(stack));
}

namespace {
// The panel's rounded background and outline.
class FiguresPanel final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        // The outline is centred on its path, so the half-pixel inset keeps its full width inside
        // the widget: at width 100 the path runs from 0.5 to 99.5.
        KitPaint::fillAndStroke(painter, KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12),
            theme.background(), theme.stroke(), 1);
    }
};
} // namespace

QWidget* figuresPanel(const QList<Line>& lines)
{
    auto* panel = new FiguresPanel;
    auto* stack = column(6, panel);
    // Replaces the zero margins set by column. With no lines, the panel holds only this padding.
    stack->setContentsMargins(12, 12, 12, 12);
    for (const Line& line : lines) {
        auto* each = row(8);
        each->addWidget(text(line.label, 11, inkAt(0.64)));
        // The stretch pushes the value to the right edge, so the values line up there whatever the
        // label's length.
        each->addStretch(1);
        each->addWidget(text(line.value, 11, ink(), QFont::Medium));
        stack->addLayout(each);
    }
    return panel;
}

// The action must not be empty, as it is called without a check.
ClickArea::ClickArea(std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that got the press, even when the pointer has left it, so
    // dragging out before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        m_action();
}

} // namespace AdminParts
