#include "onboarding/showcase/AgenticModeAnimation.h"
#include "onboarding/showcase/QRCodeImage.h"
#include "onboarding/showcase/QVGetIPhoneBanner.h"
#include "onboarding/showcase/ShowcaseScenes.h"
#include "core/Localization.h"

#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "uikit/UIShots.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

namespace {
// What zbarimg reads in a picture; fails the test when the decoder is missing.
QString decoded(const QImage& image, const QString& name)
{
    if (!haveProgram(QStringLiteral("zbarimg"))) {
        ADD_FAILURE() << "zbarimg (Debian zbar-tools) is needed to read the codes back";
        return {};
    }
    // A quiet zone of white around the code, as any scanner expects.
    QImage framed(image.width() + 80, image.height() + 80, QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter(&framed).drawImage(40, 40, image);
    const QString path = testHome() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(framed.save(path));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--quiet"), QStringLiteral("--raw"), path });
    EXPECT_TRUE(zbar.waitForFinished(30000));
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

QImage squareLogo(int side)
{
    QImage logo(side, side, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter(&logo).fillRect(QRect(0, 0, side, side), Qt::red);
    return logo;
}
} // namespace

TEST(QRCode, PlainCodeDecodesToItsText)
{
    const QString text = QStringLiteral("https://quenvale.example/ios?ref=app&x=%C3%BC");
    const auto code = QRCodeImage::qrCodeImage(text, QStringLiteral("M"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->width(), code->height());
    EXPECT_GE(code->width(), 21);
    EXPECT_EQ(decoded(code->scaled(code->size() * 6), QStringLiteral("plain")), text);
    EXPECT_FALSE(QRCodeImage::qrCodeImage(text, QStringLiteral("X")));
}

TEST(QRCode, TheLogoSitsInAWhiteMoatAndTheCodeStillReads)
{
    const QString text = QStringLiteral("https://quenvale.example/ios");
    const int s = 8;
    const auto plain = QRCodeImage::qrCodeWithLogo(text, std::nullopt, s, 11, 0.5);
    ASSERT_TRUE(plain);
    const auto bare = QRCodeImage::qrCodeImage(text, QStringLiteral("H"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(plain->width(), bare->width() * s);
    EXPECT_EQ(plain->pixelColor(s / 2, s / 2).rgb(), QColor(Qt::black).rgb()) << "a finder pattern's corner";

    const auto logo = QRCodeImage::qrCodeWithLogo(text, squareLogo(40), s, 11, 0.5);
    ASSERT_TRUE(logo);
    const int n = bare->width();
    const int e = n * s;
    // The logo square, 11 modules high, centred on whole pixels.
    const int side = 11 * s;
    const QRect logoRect((e - side) / 2, (e - side) / 2, side, side);
    const QRect moat = logoRect.adjusted(-4, -4, 4, 4);
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            const QRect module(column * s, row * s, s, s);
            const QColor centre = logo->pixelColor(module.center());
            if (logoRect.contains(module))
                EXPECT_EQ(centre.rgb(), QColor(Qt::black).rgb()) << "under the logo " << row << "," << column;
            else if (module.intersects(moat))
                EXPECT_EQ(centre.rgb(), QColor(Qt::white).rgb()) << "in the moat " << row << "," << column;
            else
                EXPECT_EQ(centre.rgb(), bare->pixelColor(column, row).rgb()) << "untouched " << row << "," << column;
        }
    }
    EXPECT_EQ(decoded(*logo, QStringLiteral("with-logo")), text);
}

TEST(QRCode, TheBannersCodeReadsFromTheRenderedCard)
{
    const auto& code = QVGetIPhoneBanner::iPhoneQRImage();
    ASSERT_TRUE(code);
    const QString page = QVGetIPhoneBanner::iPhonePageURL().toString(QUrl::FullyEncoded);
    EXPECT_TRUE(page.endsWith(QStringLiteral("/ios"))) << page.toStdString();
    auto* banner = new QVGetIPhoneBanner();
    const QImage card = UIShots::renderToImage(banner, ColorScheme::dark, 820, 204);
    ASSERT_FALSE(card.isNull());
    // The tile of the card, cut out of the picture at its pixel size.
    QVGetIPhoneBanner probe;
    probe.resize(820, 204);
    const double ratio = card.devicePixelRatio();
    const QRectF tile = probe.qrTileRect();
    const QImage cut = card.copy(QRectF(tile.topLeft() * ratio, tile.size() * ratio).toRect());
    EXPECT_EQ(decoded(cut.scaled(cut.size() * 2), QStringLiteral("banner-tile")), page);
}

// Set QV_KEEP_SHOTS to a folder to keep the pictures and look at them.
TEST(ShowcaseShots, EveryStillRendersInBothSchemes)
{
    const QString directory = qEnvironmentVariable("QV_KEEP_SHOTS", testHome() + QStringLiteral("/showcase-shots"));
    QDir().mkpath(directory);
    qputenv("QUENVALE_UI_SHOTS", directory.toUtf8());
    const LogMark mark;
    const auto scenes = ShowcaseScenes::scenes(UserDefaults::standard(), nullptr, Scheduler::main());
    EXPECT_EQ(
        ShowcaseScenes::render(directory, UserDefaults::standard(), nullptr, Scheduler::main()), 2 * scenes.size());
    qunsetenv("QUENVALE_UI_SHOTS");
    EXPECT_FALSE(AgenticDemoTimeline::frozenTime()) << "the renderer clears the frozen moment";
    EXPECT_TRUE(mark.linesWith(QStringLiteral("mancante")).isEmpty()) << "every image of the illustrations is present";

    const QImage start(directory + QStringLiteral("/showcase-agent-film-0.20-dark.png"));
    ASSERT_FALSE(start.isNull());
    // The film fades in from black: at 0.2 s the desktop is half covered.
    const QColor middle = start.pixelColor(start.width() / 2, start.height() / 2);
    EXPECT_LT(middle.lightness(), 140);
    const QImage listening(directory + QStringLiteral("/showcase-agent-film-7.00-light.png"));
    ASSERT_FALSE(listening.isNull());
    const double r = listening.width() / 1280.0;
    // The "Alt" badge's dark square at the bottom centre; the card's glass under the notch.
    EXPECT_LT(listening.pixelColor(int(604 * r), int(706 * r)).lightness(), 90);
    EXPECT_LT(listening.pixelColor(int(640 * r), int(40 * r)).lightness(), 80);
}

TEST(QRCode, AWideLogoIsShrunkSoTheCodeStillReads)
{
    // At its asked height a banner-shaped logo would cover the finder patterns.
    QImage wide(400, 50, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::black);
    const QString text = QStringLiteral("https://quenvale.example/ios");
    const auto code = QRCodeImage::qrCodeWithLogo(text, wide, 8, 11, 0.5);
    ASSERT_TRUE(code);
    // The top-left finder pattern is intact: its dark ring and white inner ring.
    EXPECT_EQ(code->pixelColor(4, 4 + 3 * 8).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(code->pixelColor(8 + 4, 8 + 4 + 8).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(decoded(*code, QStringLiteral("wide-logo")), text);
}

// The phone banner tells a Linux desktop's user what there is to get, an app for the iPhone alone, and supposes
// no iPhone at hand; every language says so in its own words.
TEST(PhoneBanner, NamesTheAppForTheIPhoneAloneInEveryLanguage)
{
    const QString title = QVGetIPhoneBanner::titleText(QStringLiteral("en"));
    const QString instruction = QVGetIPhoneBanner::instructionText(QStringLiteral("en"));
    for (const QString& text : { title, instruction }) {
        EXPECT_FALSE(text.contains(QStringLiteral("your iPhone"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("for iPhone"))) << text.toStdString();
    }
    EXPECT_TRUE(instruction.contains(QStringLiteral("iPhone only"))) << instruction.toStdString();
    for (const QString& code : supportedLanguageCodes()) {
        if (code == QStringLiteral("en"))
            continue;
        SCOPED_TRACE(code.toStdString());
        EXPECT_NE(QVGetIPhoneBanner::titleText(code), title);
        EXPECT_NE(QVGetIPhoneBanner::instructionText(code), instruction);
        EXPECT_TRUE(QVGetIPhoneBanner::instructionText(code).contains(QStringLiteral("iPhone")));
    }
}
