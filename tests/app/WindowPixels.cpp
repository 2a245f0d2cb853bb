/*
 * Reads a rectangle of an X window from the X server into a QImage, and compares two images while
 * forgiving small drawing differences. Each read opens its own connection and closes it on return;
 * the X error handler it replaces meanwhile belongs to the whole process. The comparison needs no
 * display.
 */
#include "WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

QImage windowPixels(const QString& display, const QString& window, const QRect& part)
{
    const std::unique_ptr<Display, int (*)(Display*)> connection(
        XOpenDisplay(display.toLatin1().constData()), XCloseDisplay);
    if (!connection)
        return {};
    bool number = false;
    // The id is read in base 10, so one written with 0x gives a null image.
    const ulong id = window.toULong(&number);
    if (!number)
        return {};
    // A window that went away is an X error, not a crash of the test.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XImage* image = XGetImage(
        connection.get(), Window(id), part.x(), part.y(), uint(part.width()), uint(part.height()), AllPlanes, ZPixmap);
    // Brings in errors still on their way while the quiet handler is in place.
    XSync(connection.get(), False);
    XSetErrorHandler(previous);
    if (!image)
        return {};
    // Eight bits a channel on a TrueColor screen, each where its mask says.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        // With mask 0xff00, pixel 0x123456 gives 0x3400 >> 8 = 0x34. A zero mask has no lowest bit
        // to count to.
        return mask ? int((pixel & mask) >> __builtin_ctzl(mask)) : 0;
    };
    QImage pixels(part.size(), QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.setPixel(x, y,
                qRgb(channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                    channel(pixel, image->blue_mask)));
        }
    XDestroyImage(image);
    return pixels;
}

bool looksAlike(const QImage& first, const QImage& second)
{
    if (first.isNull() || first.size() != second.size())
        return false;
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    qsizetype off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int distance = std::max(
                { std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
            if (distance > 40)
                ++off;
        }
    // At most 2% may be off: of 10000 pixels, 200 pass and 201 fail.
    return off * 50 <= qsizetype(a.width()) * a.height();
}
