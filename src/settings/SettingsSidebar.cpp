#include "settings/SettingsSidebar.h"

#include "core/AppInfo.h"
#include "core/Localization.h"
#include "settings/SettingsColors.h"
#include "settings/SideIcons.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
constexpr double sideListPadH = 12;
constexpr double sideListTop = 22;
constexpr double sideEntrySpacing = 3;
constexpr double sideRowPadH = 12;
constexpr double sideRowPadV = 9;
constexpr double sideRowHeight = sideRowPadV * 2 + 18;
constexpr double sideHeaderHeight = 14;
constexpr double sideHeaderBelow = 4;
constexpr double sideGroupGap = 20;
constexpr double sideFooterHeight = 14 * 2 + 16;

QFont headerFont()
{
    QFont font = KitPaint::systemFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}
} // namespace

SettingsSidebar::SettingsSidebar(
    std::function<void(const QString&)> select, std::function<void()> refreshAccount, QWidget* parent)
    : QWidget(parent)
    , m_select(std::move(select))
    , m_refresh(std::move(refreshAccount))
{
    setFixedWidth(width);
    setMouseTracking(true);
}

void SettingsSidebar::setItems(
    const QList<QVSideItem>& settings, const QList<QVSideItem>& account, const std::optional<QString>& selected)
{
    m_settings = settings;
    m_account = account;
    m_selected = selected;
    layoutRows();
    update();
}

void SettingsSidebar::layoutRows()
{
    m_rows.clear();
    m_headers.clear();
    double y = sideListTop;
    const double w = width - 2 * sideListPadH;
    const auto group = [&](const QString& header, const QList<QVSideItem>& items) {
        m_headers.append({ header, y });
        y += sideHeaderHeight + sideHeaderBelow + sideEntrySpacing;
        for (const QVSideItem& item : items) {
            m_rows.append({ item, QRectF(sideListPadH, y, w, sideRowHeight) });
            y += sideRowHeight + sideEntrySpacing;
        }
    };
    group(translate(QStringLiteral("IMPOSTAZIONI"), QStringLiteral("SETTINGS")), m_settings);
    y += sideGroupGap;
    group(QStringLiteral("ACCOUNT"), m_account);
}

QStringList SettingsSidebar::rowIds() const
{
    QStringList ids;
    for (const Row& row : m_rows)
        ids.append(row.item.id);
    return ids;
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
    return QRectF(width - 18 - 20, height() - sideFooterHeight / 2 - 10, 20, 20);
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
        p.drawText(QRectF(sideListPadH + 12, top, width - 2 * sideListPadH - 24, sideHeaderHeight),
            (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, header);

    for (const Row& row : std::as_const(m_rows)) {
        const bool selected = m_selected == row.item.id;
        const bool hovered = m_hovered == row.item.id;
        const auto shape = KitPaint::rounded(row.rect.adjusted(0.5, 0.5, -0.5, -0.5), 9);
        if (selected)
            KitPaint::fillAndStroke(p, shape, settingsWindowColor(theme.scheme), theme.divider(), 1);
        else if (hovered)
            p.fillPath(shape, KitPaint::withOpacity(settingsWindowColor(theme.scheme), 0.5));
        const double iconX = rtl ? row.rect.right() - sideRowPadH - 10 : row.rect.left() + sideRowPadH + 10;
        SideIcons::draw(p, row.item.icon, QPointF(iconX, row.rect.center().y()), theme.text());
        p.setFont(KitPaint::systemFont(14, selected ? QFont::DemiBold : QFont::Medium));
        p.setPen(theme.text());
        const QRectF textRect = row.rect.adjusted(sideRowPadH + 20 + 11, 0, -sideRowPadH, 0);
        p.drawText(rtl ? row.rect.adjusted(sideRowPadH, 0, -(sideRowPadH + 20 + 11), 0) : textRect,
            (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, row.item.title);
    }

    p.setFont(KitPaint::systemFont(11));
    p.setPen(theme.textAt(0.4));
    p.drawText(QRectF(18, height() - sideFooterHeight, width - 36 - 28, sideFooterHeight),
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
        if (m_refresh)
            m_refresh();
        return;
    }
    for (const Row& row : std::as_const(m_rows))
        if (row.rect.contains(event->position()) && m_select) {
            m_select(row.item.id);
            return;
        }
}
