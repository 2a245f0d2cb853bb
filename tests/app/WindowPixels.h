#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// What a window on an X display shows, read from the X server: a part of it (window coordinates), or a
// null image when the window or the display cannot be read.
QImage windowPixels(const QString& display, const QString& window, const QRect& part);

// Two pictures of the same thing drawn by two processes: the same size and nearly every pixel within a
// small distance (font smoothing may differ by a shade).
bool looksAlike(const QImage& first, const QImage& second);
