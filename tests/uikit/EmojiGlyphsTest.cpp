// The views' emoji (the globe, the language flags, the cards' emoji) are drawn from the colour emoji font the
// set-up installs, not as empty boxes of the text font.
#include "uikit/KitPaint.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// How many pixels of the text, drawn in black on white, came out in colour.
int colouredPixels(const QString& text)
{
    QImage image(96, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(KitPaint::systemFont(32));
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).hsvSaturation() > 80)
                ++coloured;
    return coloured;
}

TEST(EmojiGlyphs, TheGlobeFlagsAndCardEmojiAreDrawnInColour)
{
    for (const char* emoji : { "🌍", "🇮🇹", "🇬🇧", "🇸🇦", "🎉", "✅" }) {
        SCOPED_TRACE(emoji);
        EXPECT_GT(colouredPixels(QString::fromUtf8(emoji)), 50)
            << "drawn without colour: is fonts-noto-color-emoji installed (scripts/setup)?";
    }
    EXPECT_EQ(colouredPixels(QStringLiteral("Quenvale")), 0) << "text in black stays black";
}

} // namespace
