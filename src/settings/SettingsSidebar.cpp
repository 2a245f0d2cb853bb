/*
 * Lays out, paints and hit-tests the sidebar by hand, with one invisible-to-layout key per row for
 * focus and accessibility. setItems is the way in: it stores the groups, fits the width, computes
 * the row rectangles and places the keys, in that order, since each step reads what the one before
 * it wrote. Painting and the mouse handlers then work from those same rectangles. Key i belongs to
 * row i, so the two lists must be kept in step. A choice is just signalled; the mark moves when
 * the owner calls setItems again.
 */
#include "settings/SettingsSidebar.h"

#include "core/AppInfo.h"
#include "core/Localization.h"
#include "settings/SettingsColors.h"
#include "settings/SideIcons.h"
#include "uikit/KitItemKey.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {
constexpr double sideListPadH = 12;
constexpr double sideListTop = 22;
constexpr double sideEntrySpacing = 3;
constexpr double sideRowPadH = 12;
constexpr double sideRowPadV = 9;
// 9 * 2 + 18 = 36 for a title on one line; layoutRows adds the extra lines of a wrapped one.
constexpr double sideRowHeight = sideRowPadV * 2 + 18;
constexpr double sideHeaderHeight = 14;
constexpr double sideHeaderBelow = 4;
constexpr double sideGroupGap = 20;
constexpr double sideFooterHeight = 14 * 2 + 16;
// 12 + 20 + 11 = 43 from the row's leading edge to its title.
constexpr double sideTitleInset = sideRowPadH + 20 + 11; // the symbol's box and the gap before the title

// The widest weight a row's title takes (when selected), so selecting a row never changes its lines.
QFont titleFont(bool selected)
{
    return KitPaint::systemFont(14, selected ? QFont::DemiBold : QFont::Medium);
}

// At the standard width of 218 a row is 218 - 24 = 194 wide, which leaves 194 - 43 - 12 = 139 for
// the title.
double titleWidth(double rowWidth)
{
    return rowWidth - sideTitleInset - sideRowPadH;
}

QFont headerFont()
{
    QFont font = KitPaint::systemFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}
} // namespace

SettingsSidebar::SettingsSidebar(QWidget* parent)
    : QWidget(parent)
{
    // Here width is the class constant, 218, which hides QWidget::width(). The width in use is
    // m_width, which fitWidth may raise above it.
    setFixedWidth(width);
    // Without tracking, move events would arrive only while a button is held, and rows would not
    // light up under the pointer.
    setMouseTracking(true);
    m_refreshKey = new KitItemKey(QAccessible::Button, KitControl::Arrows::none, this);
    connect(m_refreshKey, &KitItemKey::activated, this, &SettingsSidebar::refreshRequested);
}

void SettingsSidebar::setItems(
    const QList<QVSideItem>& settings, const QList<QVSideItem>& account, const std::optional<QString>& selected)
{
    m_settings = settings;
    m_account = account;
    // Compared before m_selected is overwritten. The keys are told of the change at the end, once
    // layoutRows has matched them to the new rows; with nothing selected each of them is told
    // false.
    const bool moved = m_selected != selected;
    m_selected = selected;
    fitWidth();
    layoutRows();
    update();
    if (moved)
        for (qsizetype i = 0; i < m_rowKeys.size(); ++i)
            m_rowKeys[i]->selectionChanged(m_selected == m_rows[i].item.id);
}

void SettingsSidebar::fitWidth()
{
    // The longest word of any title on one line of its row: a title wraps between words, never inside one.
    const QFontMetricsF metrics(titleFont(true));
    // The paddings add up to 43 + 12 + 24 + 1 = 80. A longest word of 100 needs 180, so the width
    // stays 218; one of 150 gives 230. The extra 1 leaves the title at least a pixel more than its
    // longest word.
    double word = 0;
    for (const QList<QVSideItem>* group : { &m_settings, &m_account })
        for (const QVSideItem& item : *group)
            for (const QString& piece : item.title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                word = std::max(word, metrics.horizontalAdvance(piece));
    const int needed = int(std::ceil(word + sideTitleInset + sideRowPadH + 2 * sideListPadH + 1));
    m_width = std::max(width, needed);
    setFixedWidth(m_width);
}

void SettingsSidebar::placeKeys()
{
    // The callback looks the row up when the key is pressed, so a key that outlives a rebuild
    // reports the id now at its index.
    KitItemKey::keep(m_rowKeys, m_rows.size(), QAccessible::PageTab, KitControl::Arrows::vertical, this,
        [this](int index) { Q_EMIT rowChosen(m_rows[index].item.id); });
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        m_rowKeys[i]->setGeometry(m_rows[i].rect.toRect());
        m_rowKeys[i]->setItem({ m_rows[i].item.title, m_selected == m_rows[i].item.id, 9 });
    }
    // The footer's button after the rows, in the order they are read.
    if (!m_rowKeys.isEmpty())
        QWidget::setTabOrder(m_rowKeys.last(), m_refreshKey);
    // The key is 2 pixels larger than the button on each side, 24 by 24 around 20 by 20.
    m_refreshKey->setGeometry(refreshButtonRect().adjusted(-2, -2, 2, 2).toRect());
    m_refreshKey->setItem(
        { translate(QStringLiteral("Aggiorna lo stato dell'account"), QStringLiteral("Refresh account status")),
            std::nullopt, 6 });
}

void SettingsSidebar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The refresh button hangs from the bottom edge, so its key must move with the height. The row
    // rectangles do not depend on the height and are reused as they are.
    placeKeys();
}

void SettingsSidebar::layoutRows()
{
    m_rows.clear();
    m_headers.clear();
    // y runs down through both groups. The first header is at 22, its first row at 22 + 14 + 4 + 3
    // = 43, and after a one-line row the next starts at 43 + 36 + 3 = 82.
    double y = sideListTop;
    const double w = m_width - 2 * sideListPadH;
    const auto group = [&](const QString& header, const QList<QVSideItem>& items) {
        m_headers.append({ header, y });
        y += sideHeaderHeight + sideHeaderBelow + sideEntrySpacing;
        for (const QVSideItem& item : items) {
            // A title longer than the row wraps: the row grows by its extra lines.
            const QFont font = titleFont(true);
            const auto lines = KitPaint::wrappedLines(item.title, font, titleWidth(w)).size();
            // An empty title may give no lines at all; the signed maximum then keeps the extra at
            // 0 instead of shrinking the row.
            const double extra = std::max<qsizetype>(lines - 1, 0) * QFontMetricsF(font).lineSpacing();
            m_rows.append({ item, QRectF(sideListPadH, y, w, sideRowHeight + extra) });
            y += sideRowHeight + extra + sideEntrySpacing;
        }
    };
    group(translate(QStringLiteral("IMPOSTAZIONI"), QStringLiteral("SETTINGS")), m_settings);
    y += sideGroupGap;
    group(QStringLiteral("ACCOUNT"), m_account);
    // Adding 0.999 before the cut rounds a fractional height up, so the last row is not left
    // partly under the footer.
    m_neededHeight = int(y + sideFooterHeight + 0.999);
    placeKeys();
}

QStringList SettingsSidebar::rowIds() const
{
    QStringList ids;
    for (const Row& row : m_rows)
        ids.append(row.item.id);
    return ids;
}

QWidget* SettingsSidebar::selectedEntry() const
{
    // A selected id that matches no row ends in the same fallback as no selection: the first key,
    // or null when there are no rows.
    for (qsizetype i = 0; i < m_rows.size() && i < m_rowKeys.size(); ++i)
        if (m_selected == m_rows[i].item.id)
            return m_rowKeys[i];
    return m_rowKeys.isEmpty() ? nullptr : m_rowKeys.first();
}

// Wraps with the same font and width as layoutRows and paintEvent, so the three agree. An unknown
// id gives an empty list.
QStringList SettingsSidebar::titleLines(const QString& id) const
{
    for (const Row& row : m_rows)
        if (row.item.id == id)
            return KitPaint::wrappedLines(row.item.title, titleFont(true), titleWidth(row.rect.width()));
    return {};
}

QRect SettingsSidebar::rowRect(const QString& id) const
{
    for (const Row& row : m_rows)
        if (row.item.id == id)
            return row.rect.toRect();
    return {};
}

QRectF SettingsSidebar::refreshButtonRect() const
{
    // The 20 pixel box is centred in the footer, 18 from the right edge. At 218 by 640 it starts
    // at x 180 and y 640 - 22 - 10 = 608.
    return QRectF(m_width - 18 - 20, height() - sideFooterHeight / 2 - 10, 20, 20);
}

void SettingsSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    p.fillRect(rect(), settingsSidebarColor(theme.scheme));
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    p.setFont(headerFont());
    p.setPen(theme.textAt(0.4));
    for (const auto& [header, top] : std::as_const(m_headers))
        p.drawText(QRectF(sideListPadH + 12, top, m_width - 2 * sideListPadH - 24, sideHeaderHeight),
            (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, header);

    for (const Row& row : std::as_const(m_rows)) {
        const bool selected = m_selected == row.item.id;
        const bool hovered = m_hovered == row.item.id;
        // The half-pixel inset puts the 1 pixel outline on whole pixels, so it stays sharp with
        // antialiasing.
        const auto shape = KitPaint::rounded(row.rect.adjusted(0.5, 0.5, -0.5, -0.5), 9);
        if (selected)
            KitPaint::fillAndStroke(p, shape, settingsWindowColor(theme.scheme), theme.divider(), 1);
        else if (hovered)
            p.fillPath(shape, KitPaint::withOpacity(settingsWindowColor(theme.scheme), 0.5));
        const double iconX = rtl ? row.rect.right() - sideRowPadH - 10 : row.rect.left() + sideRowPadH + 10;
        SideIcons::draw(p, row.item.icon, QPointF(iconX, row.rect.center().y()), theme.text());
        const QFont font = titleFont(selected);
        p.setFont(font);
        p.setPen(theme.text());
        // Right-to-left swaps the two insets by hand, as the rows are painted and not laid out by
        // Qt. Either way the width equals titleWidth of the row.
        const QRectF textRect = rtl ? row.rect.adjusted(sideRowPadH, 0, -sideTitleInset, 0)
                                    : row.rect.adjusted(sideTitleInset, 0, -sideRowPadH, 0);
        // Lines are broken with the selected weight even when a lighter one is painted, to match
        // the height layoutRows reserved.
        p.drawText(textRect, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
            KitPaint::wrappedLines(row.item.title, titleFont(true), textRect.width()).join(QLatin1Char('\n')));
    }

    p.setFont(KitPaint::systemFont(11));
    p.setPen(theme.textAt(0.4));
    // The text ends at 18 + 154 = 172 in the standard width, short of the button at 180.
    p.drawText(QRectF(18, height() - sideFooterHeight, m_width - 36 - 28, sideFooterHeight),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quenvale v") + appVersion());
    SideIcons::draw(p, QStringLiteral("checkmark.icloud"), refreshButtonRect().center(), theme.textAt(0.4));
}

void SettingsSidebar::mouseMoveEvent(QMouseEvent* event)
{
    QString hovered;
    for (const Row& row : std::as_const(m_rows))
        if (row.rect.contains(event->position()))
            hovered = row.item.id;
    if (refreshButtonRect().contains(event->position()))
        QToolTip::showText(event->globalPosition().toPoint(),
            translate(QStringLiteral("Aggiorna lo stato dell'account"), QStringLiteral("Refresh account status")),
            this);
    // Repaints only when the pointer enters another row or leaves them all, not on each move.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void SettingsSidebar::leaveEvent(QEvent*)
{
    m_hovered.clear();
    update();
}

void SettingsSidebar::mouseReleaseEvent(QMouseEvent* event)
{
    if (refreshButtonRect().contains(event->position())) {
        Q_EMIT refreshRequested();
        return;
    }
    for (const Row& row : std::as_const(m_rows))
        if (row.rect.contains(event->position())) {
            Q_EMIT rowChosen(row.item.id);
            // Leaving at once is required: a slot may lead back to setItems, which clears m_rows
            // while this loop is still walking it.
            return;
        }
}
