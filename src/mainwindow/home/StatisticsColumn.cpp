/*
 * Builds a fixed-width column of three cards from one set of usage figures. Each call to
 * setFigures() throws the former cards away and makes new ones, so the child widgets hold copies
 * of their rows and need no update path. HomeStatistics turns the raw data into rows, labels and
 * heatmap values, while the local widgets only measure and paint them. Since the width is known in
 * advance, the heights of wrapping texts are worked out while building, before any layout has run.
 */
#include "mainwindow/home/StatisticsColumn.h"

#include "core/Localization.h"
#include "mainwindow/home/HeatmapView.h"
#include "mainwindow/home/HomeStatistics.h"
#include "uikit/blocks/SectionCard.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVMascot.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A big number and its label on one baseline.
class StatRowView final : public QWidget {
public:
    explicit StatRowView(HomeStatistics::StatRow row)
        : m_row(std::move(row))
    {
        QFont value = displayTitleFont(30);
        value.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
        m_valueFont = value;
        m_labelFont = KitPaint::systemFont(13);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Must use the same sum as paintEvent(), value width plus 8 plus label width, or the label
        // would be cut. Rounding up keeps the last fraction of a pixel: 41.3 + 8 + 60.2 = 109.5
        // becomes 110. The height comes from the value's font alone, the larger of the two.
        const QFontMetricsF v(m_valueFont);
        const QFontMetricsF l(m_labelFont);
        return QSize(int(std::ceil(v.horizontalAdvance(m_row.value) + 8 + l.horizontalAdvance(m_row.label))),
            int(std::ceil(v.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        const QFontMetricsF v(m_valueFont);
        // drawText() with a point takes the baseline, not the top. The big font's ascent therefore
        // puts the number at the top edge and serves the small label too.
        const double baseline = v.ascent();
        painter.setFont(m_valueFont);
        painter.setPen(theme.text());
        painter.drawText(QPointF(0, baseline), m_row.value);
        painter.setFont(m_labelFont);
        painter.setPen(theme.textAt(0.64));
        painter.drawText(QPointF(v.horizontalAdvance(m_row.value) + 8, baseline), m_row.label);
    }

private:
    HomeStatistics::StatRow m_row;
    QFont m_valueFont;
    QFont m_labelFont;
};

// A habit: the label over the value, on the background colour, shrinking to 70 % to fit one line.
class HabitCell final : public QWidget {
public:
    explicit HabitCell(HomeStatistics::HabitPair pair)
        : m_pair(std::move(pair))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // The two full-size line heights, the gap of 1 between them and 6 of padding above and
        // below. Texts that get shrunk while painting do not change it, so cells stay equally
        // high.
        const double h = QFontMetricsF(KitPaint::systemFont(10)).height() + 1
            + QFontMetricsF(KitPaint::systemFont(14, QFont::DemiBold)).height() + 12;
        return QSize(100, int(std::ceil(h)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.background());
        painter.drawPath(KitPaint::rounded(QRectF(rect()), 9));
        // 9 of padding on each side. Both texts are fitted separately, so a long value may shrink
        // while its label keeps its full size.
        const double room = width() - 18;
        const QFont label = fitted(KitPaint::systemFont(10), m_pair.label, room);
        const QFont value = fitted(KitPaint::systemFont(14, QFont::DemiBold), m_pair.value, room);
        const QFontMetricsF lm(label);
        painter.setFont(label);
        painter.setPen(theme.textAt(0.64));
        painter.drawText(QRectF(9, 6, room, lm.height()), Qt::AlignLeft | Qt::AlignVCenter, m_pair.label);
        painter.setFont(value);
        painter.setPen(theme.text());
        // The value gets what is left under the label. In a cell 44 high with a label line of 12,
        // it starts at 19 and is 19 high, ending 6 above the bottom edge.
        painter.drawText(QRectF(9, 6 + lm.height() + 1, room, height() - 12 - lm.height() - 1),
            Qt::AlignLeft | Qt::AlignVCenter, m_pair.value);
    }

private:
    // Returns the font unchanged when the text fits, otherwise reduced by the ratio of room to
    // width, but not below 0.7 before rounding. With 14 pixels, a width of 120 and a room of 90,
    // the scale is 0.75 and 10.5 becomes 10. At a width of 200 the ratio 0.45 is raised to 0.7,
    // giving 9 pixels, and the text can still be wider than the room.
    static QFont fitted(QFont font, const QString& text, double room)
    {
        const double natural = QFontMetricsF(font).horizontalAdvance(text);
        if (natural <= room || natural <= 0)
            return font;
        const double scale = std::max(0.7, room / natural);
        // The kit's fonts are sized in pixels; a whole pixel down, so the smaller text fits.
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
        else
            font.setPointSizeF(font.pointSizeF() * scale);
        return font;
    }
    HomeStatistics::HabitPair m_pair;
};

// The colour is passed as a function of the theme, not as a fixed colour, so the text can be
// coloured for whichever theme it is given.
KitText* text(const QString& value, const QFont& font, double opacity, bool wraps = false)
{
    auto* line = new KitText(
        value, font, [opacity](const QVTheme& t) { return t.textAt(opacity); }, wraps);
    // A wrapping text takes the height its width needs, never the height of its narrowest form.
    if (wraps)
        line->setMinimumSize(1, 1);
    return line;
}

// The blocks arrive without a parent. Adding them to the layout makes them children of the new
// widget, which then deletes them with itself.
QWidget* column(int spacing, const QList<QWidget*>& blocks)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* block : blocks)
        layout->addWidget(block);
    return widget;
}

} // namespace

StatisticsColumn::StatisticsColumn(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    // Comes before setFigures() can build the stat rows, which ask for the display font and
    // measure with it.
    DisplayFonts::registerDisplayFonts();
    setFixedWidth(columnWidth);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(14);
    m_column->setAlignment(Qt::AlignTop);
}

void StatisticsColumn::setFigures(
    const InsightsData& data, const std::map<DayComponents, int>& perDay, const QDate& today)
{
    // takeAt() hands over the layout item, and deleting that item does not delete its widget, so
    // both are deleted here. This also destroys the former heatmap, so a pointer obtained from
    // heatmapView() must not be kept across calls.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    m_stats = HomeStatistics::statsRows(data);
    QList<QWidget*> stats;
    for (const auto& row : *m_stats)
        stats.append(new StatRowView(row));
    m_column->addWidget(new SectionCard(column(18, stats)));

    auto* profile = new QWidget;
    auto* profileRow = new QHBoxLayout(profile);
    profileRow->setContentsMargins(0, 0, 0, 0);
    profileRow->setSpacing(12);
    const QString label = HomeStatistics::voiceProfileLabel(data);
    auto* mascot = new QVMascot(HomeStatistics::voiceProfilePose(data), 60, label);
    // The column's width is fixed, so each wrapping text knows its width: it takes its height from it.
    const int textWidth = cardInner - 12 - 6 - mascot->sizeHint().width();
    auto* labelText = text(label, KitPaint::systemFont(13), 0.64, true);
    labelText->setFixedHeight(labelText->heightForWidth(textWidth));
    // The title wraps too: beside the mascot a longer language's title ("Голосовой профиль") needs two lines.
    auto* titleText = text(translate(QStringLiteral("Profilo vocale"), QStringLiteral("Voice profile")),
        KitPaint::systemFont(14, QFont::DemiBold), 1, true);
    titleText->setFixedHeight(titleText->heightForWidth(textWidth));
    profileRow->addWidget(column(3, { titleText, labelText }), 1);
    profileRow->addSpacing(6);
    profileRow->addWidget(mascot, 0, Qt::AlignVCenter);
    m_column->addWidget(new SectionCard(profile));

    auto* title = text(translate(QStringLiteral("ABITUDINI"), QStringLiteral("HABITS")),
        KitPaint::systemFont(12, QFont::DemiBold), 0.64);
    title->setLetterSpacing(1.2);
    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(6);
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    for (const auto& row : HomeStatistics::habitRows(HomeStatistics::habitPairs(data))) {
        const int line = row.id / 2;
        gridLayout->addWidget(new HabitCell(row.left), line, 0);
        // A last row without its right entry keeps an empty second column.
        if (row.right)
            gridLayout->addWidget(new HabitCell(*row.right), line, 1);
    }
    // Replaces the pointer to the view deleted at the start of this method.
    m_heatmap = new HeatmapView;
    m_heatmap->setHeatmap(
        HomeStatistics::heatmap(perDay, data.activeDays, today));
    auto* heatmapRow = new QWidget;
    auto* heatmapLayout = new QHBoxLayout(heatmapRow);
    heatmapLayout->setContentsMargins(0, 0, 0, 0);
    heatmapLayout->addWidget(m_heatmap, 0, Qt::AlignHCenter);
    auto* sentence = text(HomeStatistics::bookPagesSentence(data), KitPaint::systemFont(11), 0.4, true);
    // This text spans the whole inside of the card, so its height is computed for 224 rather than
    // for the narrower width beside the mascot.
    sentence->setFixedHeight(sentence->heightForWidth(cardInner));
    auto* habits = column(14, { title, grid, heatmapRow, sentence });
    m_column->addWidget(new SectionCard(habits));
}
