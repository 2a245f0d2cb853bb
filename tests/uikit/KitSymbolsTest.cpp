// The symbols the settings pages and the style banners ask the kit for are drawn, not left as the dot the
// kit draws for a name it does not know.
#include "uikit/KitPaint.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

int inkedPixels(const QString& name)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    KitPaint::symbol(painter, name, QPointF(20, 20), 24, Qt::black, 0.5);
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 60)
                ++inked;
    return inked;
}

TEST(KitSymbols, PagesAndBannersSymbolsAreDrawn)
{
    const int dot = inkedPixels(QStringLiteral("no.such.symbol"));
    for (const char* name : { "person.crop.circle", "lock", "lock.fill", "exclamationmark.triangle",
             "exclamationmark.triangle.fill", "plus", "bubble.left.fill", "paperplane.fill", "message.fill",
             "camera.fill", "number", "person.2.fill", "briefcase.fill", "envelope.fill", "envelope.badge.fill",
             "envelope.circle.fill", "tray.fill", "note.text", "app.fill" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(KitPaint::hasSymbol(QString::fromLatin1(name)));
        EXPECT_GT(inkedPixels(QString::fromLatin1(name)), dot * 2);
    }
}

} // namespace
