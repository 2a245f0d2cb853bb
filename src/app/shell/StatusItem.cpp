/*
 * Keeps a tray icon whose menu and picture are made on demand. rebuildMenu() stores a provider and
 * a dispatcher and makes a fresh menu, and refreshMenu() asks that provider for entries whenever
 * the menu is about to show. setIcon() looks the model up among the looks already drawn and calls
 * renderIcon() on a miss. The tray icon stays hidden until the first setIcon() call.
 */
#include "app/shell/StatusItem.h"

#include "platform/AppPaths.h"
#include "platform/Log.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

StatusItem::StatusItem(QObject* parent)
    : QObject(parent)
    , m_tray(new QSystemTrayIcon(this))
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qv::log(QStringLiteral("stato: nessuna area di notifica disponibile, l'icona di stato non si vede"));
    // A left click opens the menu too: trays differ in which button they forward.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // m_menu is null until the first rebuildMenu(), so a click before that does nothing.
        if (reason == QSystemTrayIcon::Trigger && m_menu)
            m_menu->popup(QCursor::pos());
    });
}

bool StatusItem::isShownInTray() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

StatusItem::~StatusItem()
{
    // The menu dies with the members, before the tray icon, which is a child deleted later by the
    // QObject base. Detaching it first keeps the tray from holding a menu that is going away.
    m_tray->setContextMenu(nullptr);
}

void StatusItem::rebuildMenu(EntriesProvider provider, MenuBuilder::Dispatch dispatch)
{
    m_provider = std::move(provider);
    m_dispatch = std::move(dispatch);
    auto menu = std::make_unique<QMenu>();
    connect(menu.get(), &QMenu::aboutToShow, this, &StatusItem::refreshMenu);
    // The tray does not own its menu. It is pointed at the new one before the assignment below
    // destroys the old one.
    m_tray->setContextMenu(menu.get());
    m_menu = std::move(menu);
    // Filled at once, so menu() has its entries even before the first opening.
    refreshMenu();
}

void StatusItem::refreshMenu()
{
    if (!m_menu || !m_provider)
        return;
    m_menu->clear();
    MenuBuilder::fill(m_menu.get(), m_provider(), m_dispatch);
}

QIcon StatusItem::renderIcon(const StatusIconModel& model)
{
    const QString path
        = QDir(resourcesDirectory()).filePath(QStringLiteral("icons/") + model.imageName + QStringLiteral(".svg"));
    QIcon source;
    if (QFileInfo::exists(path)) {
        source = QIcon(path);
    } else {
        qv::log(QStringLiteral("assets: icona mancante nel bundle → ") + model.imageName);
        source = QIcon::fromTheme(model.fallbackIcon);
    }
    // Template images take one colour: the state's tint, or the desktop's text colour. A thin halo of
    // the opposite lightness keeps the glyph visible on light and dark panels alike.
    const QColor colour = model.tint.value_or(QApplication::palette().color(QPalette::WindowText));
    // The 0.5 split gives white text a black halo and black text a white one, both about two
    // thirds opaque (170 of 255).
    const QColor halo = colour.lightnessF() < 0.5 ? QColor(255, 255, 255, 170) : QColor(0, 0, 0, 170);
    QIcon result;
    for (int size : { 24, 48 }) {
        QPixmap glyph(size, size);
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        if (!source.isNull()) {
            // The one-pixel margin leaves room for the halo: at size 24 the glyph covers 22 by 22
            // pixels.
            source.paint(&painter, QRect(0, 0, size, size).adjusted(1, 1, -1, -1));
        } else {
            // With neither the image nor a theme icon, a plain disc is drawn so the tray item is
            // not blank.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::black);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
        }
        // The painter must let go of the glyph here, as it is started again below on another
        // pixmap.
        painter.end();
        const auto coloured = [&glyph, size](const QColor& fill) {
            QPixmap out(size, size);
            out.fill(Qt::transparent);
            QPainter p(&out);
            p.drawPixmap(0, 0, glyph);
            // SourceIn keeps the glyph's alpha and replaces its colour, so only the shape of the
            // source image counts.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(out.rect(), fill);
            return out;
        };
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        painter.begin(&pixmap);
        const QPixmap haloPixmap = coloured(halo);
        // The halo grows with the size: one pixel at 24, two at 48. Eight shifted copies form it,
        // the centre being skipped, and the coloured glyph then goes on top.
        const int step = std::max(1, size / 24);
        for (int dx : { -step, 0, step })
            for (int dy : { -step, 0, step })
                if (dx || dy)
                    painter.drawPixmap(dx, dy, haloPixmap);
        painter.drawPixmap(0, 0, coloured(colour));
        painter.end();
        // Dimming comes after glyph and halo are joined, so both fade as one picture and the halo
        // does not show through the glyph.
        if (model.opacity < 1.0) {
            QPixmap dimmed(size, size);
            dimmed.fill(Qt::transparent);
            QPainter dim(&dimmed);
            dim.setOpacity(model.opacity);
            dim.drawPixmap(0, 0, pixmap);
            dim.end();
            pixmap = dimmed;
        }
        result.addPixmap(pixmap);
    }
    return result;
}

void StatusItem::setIcon(const StatusIconModel& model)
{
    // Each look is drawn once per run: drawing it anew at every state change kept filling the pixmap cache.
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    // The text colour is part of the key, so a change of desktop palette leads to a new drawing
    // instead of the old look.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(model.imageName, model.tint ? model.tint->name(QColor::HexArgb) : QString(),
                                text.name(QColor::HexArgb))
                            .arg(model.opacity);
    auto found = m_icons.constFind(key);
    if (found == m_icons.constEnd())
        found = m_icons.insert(key, renderIcon(model));
    // Copies of one QIcon share a cache key, so setting the look already shown does not touch the
    // tray.
    if (m_tray->icon().cacheKey() != found->cacheKey())
        m_tray->setIcon(*found);
    // Shown once it has an icon: a tray item without one is refused.
    if (!m_tray->isVisible())
        m_tray->show();
}

QIcon StatusItem::icon() const
{
    return m_tray->icon();
}

void StatusItem::setToolTip(const QString& text)
{
    m_tray->setToolTip(text);
}

QString StatusItem::toolTip() const
{
    return m_tray->toolTip();
}
