/*
 * A top-level window that fills itself with one content widget, zooms on a double click near its
 * top edge and remembers its frame. An application-wide event filter catches the double click
 * before the widget under the pointer does. The frame travels as text: hiding the window writes it
 * to the settings, and restoreFrame parses it, checks it and applies it.
 */
#include "mainwindow/QVTitlebarZoomWindow.h"

#include "core/SettingsKeys.h"
#include "mainwindow/MainWindowPlacement.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

QVTitlebarZoomWindow::QVTitlebarZoomWindow(UserDefaults& defaults, QWidget* content)
    : m_defaults(defaults)
{
    setWindowTitle(QStringLiteral("Quenvale"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Every event of the window passes here first, whichever of its widgets it is meant for.
    qApp->installEventFilter(this);
}

QVTitlebarZoomWindow::~QVTitlebarZoomWindow()
{
    qApp->removeEventFilter(this);
}

void QVTitlebarZoomWindow::zoom()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

// False lets the event go on to its receiver; true consumes it, so a widget lying in the strip
// does not get the double click that zoomed the window. Objects that are not widgets, and widgets
// of other windows, pass through untouched.
bool QVTitlebarZoomWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The event's own position is relative to the watched widget, so the point goes through global
    // coordinates to reach the window's.
    const QPointF point = mapFromGlobal(mouse->globalPosition());
    // The window manager draws the buttons outside this content: none lies in the strip.
    const bool inStrip = MainWindowPlacement::isInTitlebarStrip(point, {});
    if (!MainWindowPlacement::zooms(mouse->button() == Qt::LeftButton, 2, inStrip))
        return false;
    zoom();
    return true;
}

QString QVTitlebarZoomWindow::frameText(const QRect& frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

// With a minimum of 900 by 600, "100 50 1200 800" gives a frame, while "100 50 800 700" gives none
// because 800 is below 900. x and y may be negative, as on a screen left of the main one.
std::optional<QRect> QVTitlebarZoomWindow::parseFrame(const QString& text, QSize minimum)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] < minimum.width() || values[3] < minimum.height())
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

void QVTitlebarZoomWindow::saveFrame() const
{
    // While maximised or full screen, the frame to return to is saved instead of the one filling
    // the screen.
    const QRect frame = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    if (frame.isValid())
        writeSetting(m_defaults, SettingsKeys::QuenvaleMainWindow, frameText(frame));
}

bool QVTitlebarZoomWindow::restoreFrame()
{
    // The minimum size must be set before this call, since it decides which saved frames are
    // accepted.
    const auto frame = parseFrame(readSetting(m_defaults, SettingsKeys::QuenvaleMainWindow), minimumSize());
    if (!frame)
        return false;
    // A frame saved on a screen that is gone is not restored off every screen.
    bool onScreen = false;
    // Any overlap with one screen is enough; the frame need not fit in it.
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->geometry().intersects(*frame);
    if (!onScreen)
        return false;
    setGeometry(*frame);
    return true;
}

void QVTitlebarZoomWindow::hideEvent(QHideEvent* event)
{
    saveFrame();
    QWidget::hideEvent(event);
}
