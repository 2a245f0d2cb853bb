/*
 * Lays out, paints and animates a row of text tabs whose titles wrap when the width runs short.
 * The geometry is not stored: painting, hit testing, the height and the key items all work it out
 * again through layoutTabs, so they agree for a given width. A tap only emits tabChosen; the drawn
 * selection changes when the caller answers with showSelection, which starts a fade. The ticker
 * then advances m_progress and repaints, and emphasis turns that progress into each tab's colour,
 * weight and bar.
 */
#include "uikit/blocks/QVUnderlineTabBar.h"

#include "uikit/Easing.h"
#include "uikit/KitItemKey.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
QFont tabTitleFont(bool selected)
{
    return KitPaint::systemFont(15, selected ? QFont::DemiBold : QFont::Normal);
}
QFont tabBetaFont()
{
    return KitPaint::systemFont(11, QFont::DemiBold);
}
QSizeF tabBetaSize()
{
    const QFontMetricsF metrics(tabBetaFont());
    // The word is drawn centred, so the extra 16 leaves 8 on either side of it.
    return { metrics.horizontalAdvance(QStringLiteral("Beta")) + 16, metrics.height() + 4 };
}
double betaRoom(const QVUnderlineTab& tab)
{
    return tab.beta ? 8 + tabBetaSize().width() : 0;
}
// The semibold width for every state, so a tab keeps its place when the selection moves.
double titleWidth(const QString& title)
{
    return KitPaint::inkWidth(tabTitleFont(true), title);
}
// The height of the title's lines as its script lays them out (a fallback font may have a taller line).
double titleHeight(const QStringList& lines)
{
    const QFontMetricsF metrics(tabTitleFont(true));
    // The box is far larger than any title, so lines break only at the joined newlines.
    const double laidOut = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, lines.join(QLatin1Char('\n'))).height();
    return std::max({ metrics.height() * lines.size(), laidOut, tabBetaSize().height() });
}
// The longest word of a title: narrower than that, the title would break inside a word.
double longestWord(const QString& title)
{
    double widest = 0;
    for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, titleWidth(word));
    return widest;
}

// The width each title gets so that the row fits the width: titles that fit keep theirs, the others share
// the rest and wrap, at word boundaries while the row has room for its longest words.
QList<double> titleWidths(const QList<QVUnderlineTab>& tabs, double width)
{
    // Only the gaps between tabs are taken off: three tabs lose 2 x 28 = 56, and an empty row
    // loses nothing.
    const double room = width - QVUnderlineTabBar::spacing * std::max<qsizetype>(tabs.size() - 1, 0);
    // Caps every title at one common width; with keepWords a title is not cut below its longest
    // word, even when the cap is smaller.
    const auto widths = [&](double cap, bool keepWords) {
        QList<double> result;
        for (const auto& tab : tabs) {
            const double floor = keepWords ? std::min(longestWord(tab.title), titleWidth(tab.title)) : 0;
            result << std::min(titleWidth(tab.title), std::max(cap, floor));
        }
        return result;
    };
    const auto used = [&](const QList<double>& list) {
        double sum = 0;
        for (qsizetype i = 0; i < tabs.size(); ++i)
            sum += list[i] + betaRoom(tabs[i]);
        return sum;
    };
    // A cap of 0 leaves each title at its longest word. If even that is too wide for the row, the
    // floor is dropped and titles may break inside words.
    const bool keepWords = used(widths(0, true)) <= room;
    double low = 1, high = std::max(room, 1.0);
    if (used(widths(high, keepWords)) <= room)
        return widths(high, keepWords);
    // The used width never shrinks as the cap grows, so halving closes in on the widest cap that
    // fits. Titles of 60, 120 and 200 in a room of 300, with no badges and short words, end near a
    // cap of 120: 60 + 120 + 120.
    for (int step = 0; step < 30; ++step) {
        const double cap = (low + high) / 2;
        (used(widths(cap, keepWords)) <= room ? low : high) = cap;
    }
    return widths(low, keepWords);
}
QColor mix(const QColor& a, const QColor& b, double t)
{
    // Mixes alpha along with the colours: t = 0 gives a, t = 1 gives b.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
        float(a.greenF() + (b.greenF() - a.greenF()) * t), float(a.blueF() + (b.blueF() - a.blueF()) * t),
        float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
} // namespace

QVUnderlineTabBar::QVUnderlineTabBar(
    QList<QVUnderlineTab> tabs, const QString& selected, Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_tabs(std::move(tabs))
    , m_ticker(clock, scheduler, [this](std::chrono::milliseconds elapsed) {
        m_progress = Easing::easeOut(elapsed.count() / 1000.0, fade.count() / 1000.0);
        // The last frame may come later than the fade's end, so the end value is set outright and
        // the ticker stopped.
        if (elapsed >= fade) {
            m_progress = 1;
            m_ticker.stop();
        }
        update();
    })
{
    // Set directly, not through showSelection: m_progress is still 1, so the first selection
    // appears without a fade.
    m_shown = effectiveSelection(m_tabs, selected);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    KitItemKey::keep(m_keys, m_tabs.size(), QAccessible::PageTab, KitControl::Arrows::horizontal, this,
        [this](int index) { tapTab(index); });
    // Keys and tabs are matched by index, here and wherever m_keys is used.
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        m_keys[i]->setItem({ m_tabs[i].title, m_shown == m_tabs[i].id, 6 });
}

void QVUnderlineTabBar::placeKeys()
{
    const QList<QRectF> rects = tabRects();
    // Rounded outwards, so a key covers the whole of its tab's fractional rectangle.
    for (qsizetype i = 0; i < m_keys.size() && i < rects.size(); ++i)
        m_keys[i]->setGeometry(rects[i].toAlignedRect());
}

void QVUnderlineTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeKeys();
}

QString QVUnderlineTabBar::effectiveSelection(const QList<QVUnderlineTab>& tabs, const QString& bound)
{
    for (const auto& tab : tabs) {
        if (tab.id == bound)
            return bound;
    }
    // An unknown id falls back to the first tab; with no tabs the selection is an empty string.
    return tabs.isEmpty() ? QString() : tabs.first().id;
}

QList<QVUnderlineTabBar::Tab> QVUnderlineTabBar::layoutTabs(double width) const
{
    // A row too narrow for the titles side by side wraps the widest ones onto more lines; all tabs share
    // the height of the tallest.
    const QList<double> allotted = titleWidths(m_tabs, width);
    QList<Tab> tabs;
    double tallest = 0;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const QVUnderlineTab& tab = m_tabs[i];
        // The half point of slack keeps a title that was given exactly its own width from wrapping
        // over a rounding difference.
        const QStringList lines = KitPaint::wrappedLines(tab.title, tabTitleFont(true), allotted[i] + 0.5);
        double widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, titleWidth(line));
        tallest = std::max(tallest, titleHeight(lines));
        // The box shrinks to the widest line left after wrapping, which may be less than the width
        // allotted.
        tabs.append({ lines, QRectF(0, 0, widest + betaRoom(tab), 0), widest });
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = 0;
    for (Tab& tab : tabs) {
        const double w = tab.rect.width();
        // Right to left mirrors the row: in a width of 400, a first tab 100 wide starts at 300,
        // and a second one 80 wide at 400 - 128 - 80 = 192.
        tab.rect = QRectF(rtl ? width - x - w : x, 0, w, tallest + labelGap);
        x += w + spacing;
    }
    return tabs;
}

QList<QRectF> QVUnderlineTabBar::tabRects() const
{
    QList<QRectF> rects;
    for (const Tab& tab : layoutTabs(width()))
        rects.append(tab.rect);
    return rects;
}

QSize QVUnderlineTabBar::sizeHint() const
{
    const QList<Tab> tabs = layoutTabs(1e6);
    double width = 0;
    for (const Tab& tab : tabs)
        width += tab.rect.width() + spacing;
    // The loop adds a gap after every tab, so one is taken off again; an empty row would give -28
    // and is held at 0.
    return QSize(int(std::ceil(std::max(0.0, width - spacing))), heightForWidth(int(1e6)));
}

QSize QVUnderlineTabBar::minimumSizeHint() const
{
    // No minimum width, so a layout may narrow the row until its titles wrap.
    return QSize(0, sizeHint().height());
}

int QVUnderlineTabBar::heightForWidth(int width) const
{
    const QList<Tab> tabs = layoutTabs(width);
    // All tabs share one height, so the first speaks for the row; without tabs it keeps the height
    // of one line.
    return tabs.isEmpty() ? int(std::ceil(titleHeight({ QString() }) + labelGap))
                          : int(std::ceil(tabs.first().rect.height()));
}

void QVUnderlineTabBar::tapTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // Tapping the selected tab tells the same id again.
    Q_EMIT tabChosen(m_tabs.at(index).id);
}

void QVUnderlineTabBar::showSelection(const QString& selected)
{
    const QString next = effectiveSelection(m_tabs, selected);
    // Showing the current selection again leaves a running fade alone.
    if (next == m_shown)
        return;
    m_previous = m_shown;
    m_shown = next;
    m_progress = 0;
    m_ticker.start();
    update();
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        m_keys[i]->selectionChanged(m_tabs[i].id == m_shown);
}

double QVUnderlineTabBar::emphasis(int index) const
{
    const QString& id = m_tabs.at(index).id;
    // During a fade the new and the previous tab's values add up to 1; other tabs stay at 0.
    if (id == m_shown)
        return m_progress;
    if (id == m_previous)
        return 1 - m_progress;
    return 0;
}

void QVUnderlineTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release in the gap between two tabs chooses nothing.
    const QList<QRectF> rects = tabRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(event->position())) {
            tapTab(i);
            return;
        }
    }
}

void QVUnderlineTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QList<Tab> tabs = layoutTabs(width());
    for (int i = 0; i < tabs.size(); ++i) {
        const Tab& tab = tabs.at(i);
        const QRectF box = tab.rect;
        const double labelHeight = box.height() - labelGap;
        const double e = emphasis(i);
        // A weight cannot be blended like the colour, so it switches halfway through the fade;
        // widths are measured in semibold, so nothing shifts.
        painter.setFont(tabTitleFont(e >= 0.5));
        painter.setPen(mix(theme.textAt(0.64), theme.text(), e));
        const QRectF title(rtl ? box.right() - tab.titleWidth - 1 : box.left(), 0, tab.titleWidth + 1, labelHeight);
        // The title's box is as wide as its widest line's ink: that line starts at its left edge in either
        // direction (a right-aligned Arabic line would push its ink past the box); more lines align leading.
        const bool leadingRight = rtl && tab.lines.size() > 1;
        painter.drawText(title, (leadingRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
            tab.lines.join(QLatin1Char('\n')));
        if (m_tabs.at(i).beta) {
            const QSizeF size = tabBetaSize();
            // The title's box is 1 wider than its ink, and the -1 takes that off: a 60-wide title
            // at 0 puts the badge at 61 - 1 + 8 = 68.
            const double x = rtl ? title.left() - 8 - size.width() : title.right() - 1 + 8;
            const QRectF capsule(x, (labelHeight - size.height()) / 2, size.width(), size.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.violetWash());
            painter.drawPath(KitPaint::capsule(capsule));
            painter.setPen(theme.violet());
            painter.setFont(tabBetaFont());
            painter.drawText(capsule, Qt::AlignCenter, QStringLiteral("Beta"));
        }
        // Each bar stays under its own tab: the old one fades out while the new one fades in.
        if (e > 0)
            painter.fillRect(
                QRectF(box.left(), box.bottom() - 2, box.width(), 2), KitPaint::withOpacity(theme.text(), e));
    }
    // The hairline over the underlines' lower half.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), theme.divider());
}
