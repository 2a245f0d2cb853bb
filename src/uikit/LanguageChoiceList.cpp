/*
 * Shows the languages as one painted column inside a scroll area, with no widget for a single row.
 * Painting, clicks, keys and the accessible rows all ask look() for the same rectangles, built
 * anew from the options, the selected code and the column's width, so they agree on where a row
 * lies. A click or an activation key ends in pick, which only calls the callback; the highlighted
 * row is kept apart from the selected code.
 */
#include "uikit/LanguageChoiceList.h"

#include "uikit/SlimScroller.h"

#include "uikit/KitFocus.h"
#include "uikit/KitPaint.h"
#include "uikit/KitPaintedRows.h"
#include "uikit/KitPopover.h"
#include "uikit/KitText.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
QFont nameFont()
{
    return KitPaint::systemFont(LanguageChoiceLook::namePoints);
}

double rowHeight()
{
    // The mark sets a floor of 13 + 3 = 16: a font height of 15.3 still gives 16, one of 17.2
    // gives 18.
    return std::ceil(std::max(QFontMetricsF(nameFont()).height(), LanguageChoiceLook::markPoints + 3));
}

// The rows: a mark and a name each; the whole row takes the click.
class LanguageRows final : public QWidget, private KitPaintedRows::Source {
public:
    explicit LanguageRows(LanguageChoiceList* list)
        : m_list(list)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_NoSystemBackground);
        KitPaintedRows::describe(this, QAccessible::List, QAccessible::RadioButton, *this);
    }

    QSize sizeHint() const override { return QSize(200, int(std::ceil(m_list->look().contentHeight))); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        const LanguageChoiceLook look = m_list->look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(nameFont());
        for (qsizetype i = 0; i < look.rows.size(); ++i) {
            const auto& row = look.rows[i];
            // keyRow is -1 before any arrow and so matches no index: nothing is highlighted then.
            if (i == m_list->keyRow()) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(theme.textAt(theme.isDark() ? 0.10 : 0.07));
                painter.drawPath(KitPaint::rounded(row.rect.adjusted(-4, -2, 4, 2), 6));
            }
            const double mark = LanguageChoiceLook::markPoints;
            // With a mark of 13 the centre lies 7.5 from the row's left edge, which leaves 1 free
            // on either side of it.
            KitPaint::symbol(painter, row.mark, QPointF(row.rect.left() + mark / 2 + 1, row.rect.center().y()), mark,
                row.selected ? theme.accent() : theme.textAt(0.22));
            painter.setPen(theme.text());
            // The name starts at 13 + 2 + 8 = 23, past the mark, its two side gaps and the
            // spacing.
            const double textLeft = mark + 2 + LanguageChoiceLook::markNameSpacing;
            painter.drawText(
                row.rect.adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.name);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The row under the release counts, not the one pressed; a release in a gap or outside the
        // rows picks nothing.
        if (const auto code = m_list->look().codeAt(event->position()))
            m_list->pick(*code);
    }

private:
    int paintedRowCount() const override { return int(m_list->look().rows.size()); }
    // value() gives an empty Row for an index out of range, so a stale index yields an empty name,
    // not a failed assertion.
    QString paintedRowName(int index) const override { return m_list->look().rows.value(index).name; }
    QRect paintedRowRect(int index) const override { return m_list->look().rows.value(index).rect.toAlignedRect(); }
    std::optional<bool> paintedRowChecked(int index) const override
    {
        return m_list->look().rows.value(index).selected;
    }
    int highlightedPaintedRow() const override { return m_list->keyRow(); }

    LanguageChoiceList* m_list;
};
} // namespace

LanguageChoiceList::LanguageChoiceList(const QString& title, LanguageChoiceLook::Options options,
    const QString& selected, std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_selected(selected)
    , m_onPick(std::move(onPick))
    , m_scroll(new QScrollArea)
    , m_column(new LanguageRows(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(LanguageChoiceLook::spacing));
    auto* heading = new KitText(title, KitPaint::systemFont(LanguageChoiceLook::titlePoints, QFont::DemiBold),
        [](const QVTheme& t) { return t.text(); });
    heading->setContentsMargins(0, 0, 0, int(LanguageChoiceLook::titleBottomPadding));
    layout->addWidget(heading);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the list takes the keys, not its scroll area
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The column takes the viewport's width, which look() then uses as the width of the rows.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_column);
    // The list lies on the popover's fill: nothing of the scroll area paints a background of its own.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget, which turns the background fill on for the widget it is given.
    m_column->setAutoFillBackground(false);
    // The heights don't depend on the width, so they can be read before any layout. With rows of
    // 16, 12 rows need 258 and fit; 13 need 280 and scroll within 260.
    const int height = int(std::ceil(look().listHeight));
    m_scroll->setFixedHeight(height);
    m_column->setMinimumHeight(int(std::ceil(look().contentHeight)));
    layout->addWidget(m_scroll);
    setFocusPolicy(Qt::StrongFocus);
    setProperty(KitPopover::keysProperty, true);
    setAccessibleName(title);
}

void LanguageChoiceList::keyPressEvent(QKeyEvent* event)
{
    const LanguageChoiceLook shown = look();
    if (const int step = KitFocus::listStep(event)) {
        int from = m_keyRow;
        // The first arrow sets out from the selected row: with the third one selected, from
        // becomes 2. It stays -1 when the selected code matches no row.
        if (from < 0)
            for (qsizetype i = 0; i < shown.rows.size(); ++i)
                if (shown.rows[i].selected)
                    from = int(i);
        m_keyRow = KitFocus::stepRow(from, int(shown.rows.size()), step, [](int) { return true; });
        if (m_keyRow >= 0) {
            const QRectF row = shown.rows[m_keyRow].rect;
            // The margin of one row height around the centre brings in the whole row and some of
            // its surroundings: a row of 16 at top 44 has its centre at 52, so 36 to 68 comes into
            // view.
            m_scroll->ensureVisible(int(row.center().x()), int(row.center().y()), 0, int(row.height()));
        }
        m_column->update();
        // m_keyRow is already updated here, so the accessible side reads the new row from
        // highlightedPaintedRow.
        KitPaintedRows::announceHighlight(m_column);
        event->accept();
        return;
    }
    // Without a highlighted row an activation key falls through to ignore() and goes on to the
    // parent widget.
    if (KitFocus::isActivation(event) && m_keyRow >= 0 && m_keyRow < shown.rows.size()) {
        event->accept();
        pick(shown.rows[m_keyRow].code);
        return;
    }
    event->ignore();
}

void LanguageChoiceList::showEvent(QShowEvent* event)
{
    // A slim scroller in the scheme's ink, drawn once the list knows the scheme it sits in.
    styleSlimScroller(m_scroll->verticalScrollBar(), this);
    QWidget::showEvent(event);
}

LanguageChoiceLook LanguageChoiceList::look() const
{
    return LanguageChoiceLook::make(m_options, m_selected, m_column ? m_column->width() : 0, rowHeight());
}

void LanguageChoiceList::setSelected(const QString& code)
{
    // Storing the code doesn't call m_onPick, so the callback can call this without setting off
    // another pick. A code that matches no option leaves every row unmarked.
    m_selected = code;
    m_column->update();
}

void LanguageChoiceList::pick(const QString& code)
{
    if (m_onPick)
        m_onPick(code);
}
