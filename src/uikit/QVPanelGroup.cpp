/*
 * Stacks an optional subheading over a rounded card and collects rows in that card's own layout.
 * The card paints its background and masks itself to the same rounded shape, so the first and last
 * rows cannot cover its corners.
 */
#include "uikit/QVPanelGroup.h"

#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/PanelMetrics.h"
#include "uikit/QVTheme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// The group's card: the field colour in a rounded rectangle that also clips its rows.
class GroupCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QVTheme(QVTheme::schemeOf(this)).settingsFieldColor());
        painter.drawPath(KitPaint::rounded(QRectF(rect()), PanelMetrics::groupRadius));
    }
    void resizeEvent(QResizeEvent*) override
    {
        // A painted path does not clip child widgets, a mask does; it is made for one size, so it
        // is rebuilt at each resize.
        setMask(QRegion(KitPaint::rounded(QRectF(rect()), PanelMetrics::groupRadius).toFillPolygon().toPolygon()));
    }
};
} // namespace

// m_card is declared before m_rows, so it already exists when the layout is built on it.
QVPanelGroup::QVPanelGroup(const QString& subhead, QWidget* parent)
    : QWidget(parent)
    , m_card(new GroupCard)
    , m_rows(new QVBoxLayout(m_card))
{
    using namespace PanelMetrics;
    setMaximumWidth(int(groupMaxWidth));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(groupSpacing));
    if (!subhead.isEmpty()) {
        auto* text = new KitText(
            subhead, KitPaint::systemFont(subheadPoints, QFont::DemiBold), [](const QVTheme& t) { return t.text(); });
        text->setContentsMargins(int(subheadLeading), 0, 0, 0);
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(int(subheadLeading), 0, 0, 0);
        holder->addWidget(text);
        holder->addStretch(1);
        column->addLayout(holder);
    }
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(m_card);
}

void QVPanelGroup::addRow(QWidget* row)
{
    // The layout sits on the card, so the row becomes the card's child; no separator is added
    // here.
    m_rows->addWidget(row);
}
