#include "onboarding/showcase/QVGetIPhoneBanner.h"
#include "uikit/QVMascot.h"
#include "uikit/ResourceBundle.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {
// Bytes of an ARGB picture covering that many points at that ratio, a pixel of rounding each way.
qint64 picture(QSizeF points, double ratio)
{
    return qint64(std::ceil(points.width() * ratio) + 1) * qint64(std::ceil(points.height() * ratio) + 1) * 4;
}
} // namespace

// The pictures drawn large in small places are kept at the size and pixel ratio they are shown at: the
// phone's home screen (402×874 points) drawn at four times its size was 22.5 MB held for a 118-point phone,
// each mascot (200×200) 2.5 MB for a figure of 42 to 132 points.
TEST(ImagesKeptAtDrawnSize, ThePhoneAndTheMascotsHoldOnlyThePixelsTheyShow)
{
    const QViPhoneMockup::Metrics phone = QViPhoneMockup::metrics(118);
    const QSizeF screen(phone.screenWidth, phone.screenHeight);
    struct Row {
        const char* name;
        std::function<void()> draw;
        qint64 bound;
    };
    const auto paintPhone = [](double ratio) {
        QImage image(QSize(200, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        QViPhoneMockup::paint(painter, 118);
    };
    const auto paintWidget = [](QWidget& widget, QSize size) {
        widget.resize(size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        widget.render(&image);
    };
    const QList<Row> rows = {
        { "the phone at ratio 1", [&] { paintPhone(1); }, picture(screen, 1) },
        { "the phone at ratio 2", [&] { paintPhone(2); }, picture(screen, 2) },
        { "the phone banner, its photograph kept only blurred at the card's size",
            [&] {
                QVGetIPhoneBanner banner;
                paintWidget(banner, QSize(760, int(QVGetIPhoneBanner::height)));
            },
            picture(screen, 1) },
        { "a mascot 130 points high",
            [&] {
                QVMascot mascot(QVMascotPose::dorme, 130);
                paintWidget(mascot, mascot.sizeHint());
            },
            picture(QSizeF(130, 130), 1) },
        { "a mascot 42 points high",
            [&] {
                QVMascot mascot(QVMascotPose::festeggia, 42);
                paintWidget(mascot, mascot.sizeHint());
            },
            picture(QSizeF(42, 42), 1) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qint64 before = ResourceBundle::shared().bytesHeld();
        row.draw();
        const qint64 held = ResourceBundle::shared().bytesHeld() - before;
        EXPECT_LE(held, row.bound);
        // Drawn again at the same size: nothing more is kept.
        row.draw();
        EXPECT_EQ(ResourceBundle::shared().bytesHeld() - before, held);
    }
}
