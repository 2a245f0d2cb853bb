/*
 * Builds a settings row of colour swatches that act as radio buttons. A press or a release inside
 * a swatch calls choose() on the row, which stores the hex, sets the caption, requests repaints
 * and then emits chosen. The swatches keep no chosen flag: each compares its own hex with the
 * row's selection when it paints or reports its accessible state, so the row's m_selection is the
 * only record.
 */
#include "uikit/QVBarColorRow.h"

#include "core/Localization.h"
#include "uikit/KitControl.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Each swatch widget keeps 4 around its 22 circle for the ring.
constexpr int ringRoom = 4;

// One swatch: the colour (black when unreadable), a divider outline, a ring when chosen.
// A radio button for the keyboard and screen readers, named by its colour; the arrows move between swatches.
class Swatch final : public KitControl {
public:
    Swatch(QVBarColorRow* row, QVBarColorRow::Option option)
        : KitControl(QAccessible::RadioButton)
        , m_row(row)
        , m_option(std::move(option))
    {
        // 22 plus 4 on both sides makes a 30 by 30 widget.
        setFixedSize(22 + 2 * ringRoom, 22 + 2 * ringRoom);
        setToolTip(m_option.name);
        setCursor(Qt::PointingHandCursor);
        setArrows(Arrows::horizontal);
    }

    void press() override { m_row->choose(m_option.hex); }
    [[nodiscard]] QString ownText() const override { return m_option.name; }
    void addAccessibleState(QAccessible::State& state) const override
    {
        state.checkable = true;
        state.checked = chosen();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        painter.setPen(QPen(theme.divider(), 1));
        painter.setBrush(colorFromHex(m_option.hex).value_or(QColor(Qt::black)));
        painter.drawEllipse(c, 11, 11);
        if (chosen()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(theme.text(), 2));
            // The 2 wide ring at radius 14 covers 13 to 15 from the centre: it just touches the
            // widget's edge and leaves 1.5 clear of the circle's outline, which ends at 11.5.
            painter.drawEllipse(c, 14, 14);
        }
        QPainterPath whole;
        whole.addEllipse(QRectF(rect()));
        paintFocusRing(painter, whole);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Moving off the swatch before letting go cancels the choice.
        if (rect().contains(event->position().toPoint()))
            m_row->choose(m_option.hex);
    }

private:
    // Case is ignored here as in captionFor, so a stored lower-case value gets both its ring and
    // its caption.
    [[nodiscard]] bool chosen() const { return m_row->selection().compare(m_option.hex, Qt::CaseInsensitive) == 0; }

    QVBarColorRow* m_row;
    QVBarColorRow::Option m_option;
};

QWidget* swatches(QVBarColorRow* row)
{
    auto* holder = new QWidget;
    holder->setProperty(QVPanelRow::overhangProperty, ringRoom);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // The spacing is 2, as each neighbour adds its own 4 of ring room: 4 + 2 + 4.
    layout->setSpacing(10 - 2 * ringRoom); // 10 between the circles
    for (const auto& option : QVBarColorRow::options())
        layout->addWidget(new Swatch(row, option));
    return holder;
}
} // namespace

const QList<QVBarColorRow::Option>& QVBarColorRow::options()
{
    static const QList<Option> list = {
        { QStringLiteral("#1B1C1E"), translate(QStringLiteral("Nero"), QStringLiteral("Black")) },
        { QStringLiteral("#78A0C8"), translate(QStringLiteral("Azzurro del logo"), QStringLiteral("Logo blue")) },
        { QStringLiteral("#F1DBFC"), translate(QStringLiteral("Rosa"), QStringLiteral("Pink")) },
    };
    return list;
}

QString QVBarColorRow::captionFor(const QString& value)
{
    for (const auto& option : options())
        if (option.hex.compare(value, Qt::CaseInsensitive) == 0)
            return option.name;
    return {};
}

namespace {
QString colourTitle()
{
    return translate(QStringLiteral("Colore"), QStringLiteral("Colour"));
}
} // namespace

// A selection that matches no option is kept as it stands, with an empty caption and no ring.
QVBarColorRow::QVBarColorRow(const QString& selection, QWidget* parent)
    : QVPanelRow({ colourTitle(), captionFor(selection), {}, false }, nullptr, parent)
    , m_selection(selection)
{
    setControl(swatches(this));
}

void QVBarColorRow::choose(const QString& hex)
{
    // Stored first, because the repainted swatches and the listeners of chosen may read
    // selection() back.
    m_selection = hex;
    setCaption(captionFor(hex));
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
    // Emitted for a repeated choice of the same hex too.
    Q_EMIT chosen(hex);
}

void QVBarColorRow::languageChanged()
{
    // The title follows the UI language; the swatch names keep the language of their first use.
    setTitle(colourTitle());
    QVPanelRow::languageChanged();
}
