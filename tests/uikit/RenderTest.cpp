// Kit views rendered offscreen in both schemes; colours and places sampled where they are pinned.
#include "uikit/ActionMenuLook.h"
#include "uikit/QVActionMenuView.h"
#include "uikit/QVCard.h"
#include "uikit/QVEyebrow.h"
#include "uikit/QVIconButton.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVToastCenter.h"
#include "uikit/QVToastOverlay.h"
#include "uikit/ToastLook.h"
#include "uikit/UIShots.h"

#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

QColor at(const QImage& image, double x, double y)
{
    const double r = image.devicePixelRatio();
    return image.pixelColor(int(x * r), int(y * r));
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    const QColor e = expected.toRgb();
    if (std::abs(actual.red() - e.red()) <= tolerance && std::abs(actual.green() - e.green()) <= tolerance
        && std::abs(actual.blue() - e.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name().toStdString() << " expected "
                                         << e.name().toStdString();
}

// A translucent colour over an opaque background, as a pixel shows it.
QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)), float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The mean difference of two images of one size, per channel (0 to 255).
double difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

const QList<ColorScheme> schemes = { ColorScheme::light, ColorScheme::dark };
const char* nameOf(ColorScheme s)
{
    return s == ColorScheme::dark ? "dark" : "light";
}

TEST(Render, TheToastSitsAtTheTopCentreInItsOwnColours)
{
    ManualClock clock;
    QVToastCenter center(clock, clock, [] {});
    center.showToast(QStringLiteral("Trascrizione copiata"), QVToastCenter::Kind::success);
    const ToastLook look = ToastLook::make(QVToastCenter::Kind::success, center.text());
    const QRectF frame = look.frameIn(600);
    for (ColorScheme scheme : schemes) {
        SCOPED_TRACE(nameOf(scheme));
        auto* host = new QWidget;
        host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        new QVToastOverlay(center, host);
        clock.advance(std::chrono::seconds(1)); // the entrance has settled
        const QImage image = UIShots::renderToImage(host, scheme, 600, 160);
        const QVTheme theme(scheme);
        EXPECT_TRUE(near(at(image, frame.right() - 8, frame.center().y()), QColor(46, 44, 49)));
        EXPECT_TRUE(near(at(image, look.badgeRect.center().x() + frame.left(), frame.top() + look.badgeRect.top() + 3),
            QColor(91, 174, 110)));
        EXPECT_TRUE(near(at(image, 300, 4), theme.windowBackground()));
        EXPECT_TRUE(near(at(image, 20, 80), theme.windowBackground()));
        clock.advance(std::chrono::seconds(1)); // hidden again for the next scheme's fresh show
        center.showToast(center.text(), QVToastCenter::Kind::success);
    }
}

TEST(Render, AReplacedToastTextCrossFades)
{
    // The text area of a toast replaced in place: the old text at the start of the fade, the new one
    // at its end, a blend of both between. Each toast is centred, so each is cut at its own text.
    const QString before = QStringLiteral("Trascrizione copiata");
    const QString after = QStringLiteral("Audio eliminato");
    const double width = ToastLook::make(QVToastCenter::Kind::success, after).textRect.width();
    auto textAreaOf = [&](QVToastCenter& center) {
        const ToastLook look = ToastLook::make(center.kind(), center.text());
        const QRectF text = look.textRect.translated(look.frameIn(600).topLeft());
        auto* host = new QWidget;
        host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        new QVToastOverlay(center, host);
        return UIShots::renderToImage(host, ColorScheme::light, 600, 120)
            .copy(QRectF(text.topLeft(), QSizeF(width, text.height())).toAlignedRect());
    };
    auto settled = [&](const QString& text) {
        ManualClock clock;
        QVToastCenter center(clock, clock, [] {});
        center.showToast(text, QVToastCenter::Kind::success);
        clock.advance(std::chrono::seconds(1));
        return textAreaOf(center);
    };
    ManualClock clock;
    QVToastCenter center(clock, clock, [] {});
    center.showToast(before, QVToastCenter::Kind::success);
    clock.advance(std::chrono::seconds(1));
    center.showToast(after, QVToastCenter::Kind::success);
    const QImage start = textAreaOf(center);
    clock.advance(ToastTextFade::textFade / 2);
    const QImage middle = textAreaOf(center);
    clock.advance(ToastTextFade::textFade);
    const QImage end = textAreaOf(center);
    // The toasts of different widths sit at different fractions of a pixel: equal within antialiasing.
    const double same = 6;
    EXPECT_LT(difference(start, settled(before)), same);
    EXPECT_LT(difference(end, settled(after)), same);
    EXPECT_GT(difference(middle, start), 3 * same);
    EXPECT_GT(difference(middle, end), 3 * same);
    EXPECT_GT(difference(start, end), 4 * same);
}

TEST(Render, TheSwitchShowsItsOnColourAndItsOffTrack)
{
    ManualClock clock;
    for (ColorScheme scheme : schemes) {
        SCOPED_TRACE(nameOf(scheme));
        const QVTheme theme(scheme);
        struct Row {
            const char* name;
            bool on;
            QVM3Switch::Options options;
            QColor left; // the track's left end
            QColor right; // the track's right end
        };
        const QList<Row> rows = {
            { "on", true, {}, theme.accent(), QColor(Qt::white) },
            { "off", false, {}, theme.textAt(0.75), theme.background() },
            { "pill on", true, { SwitchLook::Size::regular, true, std::nullopt, false, true },
                theme.isDark() ? theme.success() : theme.text(), QColor(Qt::white) },
            { "tinted on", true, { SwitchLook::Size::regular, false, QColor(229, 72, 77) }, QColor(229, 72, 77),
                QColor(Qt::white) },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            auto* s = new QVM3Switch(row.on, row.options, clock, clock);
            const QImage image = UIShots::renderToImage(s, scheme, 46 + 16, 26 + 16).copy(8, 8, 46, 26);
            // On: the track's left end and the white thumb's top (clear of its symbol). Off: the translucent
            // thumb at the left (its own shadow shows through) and the bare track at the right.
            EXPECT_TRUE(near(at(image, row.on ? 6 : 11, 13), over(row.left, theme.windowBackground()), 12));
            EXPECT_TRUE(
                near(at(image, row.on ? 32 : 40, row.on ? 6 : 13), over(row.right, theme.windowBackground()), 6));
        }
    }
}

TEST(Render, TheCardIsASurfaceWithAShadowBelow)
{
    for (ColorScheme scheme : schemes) {
        SCOPED_TRACE(nameOf(scheme));
        const QVTheme theme(scheme);
        auto* card = new QVCard(nullptr);
        card->setFixedSize(200, 100);
        const QImage image = UIShots::renderToImage(card, scheme, 300, 220);
        EXPECT_TRUE(near(at(image, 62, 62), theme.surface()));
        EXPECT_TRUE(near(at(image, 150, 110), theme.surface()));
        EXPECT_TRUE(near(at(image, 4, 4), theme.windowBackground()));
        // Under the card the warm shadow tints the background (darker in light, lighter on the near-black dark page).
        const QColor below = at(image, 150, 163);
        EXPECT_FALSE(near(below, theme.windowBackground(), 2));
    }
}

TEST(Render, TheEyebrowTextStartsEightAfterTheDot)
{
    for (ColorScheme scheme : schemes) {
        SCOPED_TRACE(nameOf(scheme));
        const QVTheme theme(scheme);
        auto* eyebrow = new QVEyebrow(QStringLiteral("mic"));
        const QSize size = eyebrow->sizeHint();
        const QImage image = UIShots::renderToImage(eyebrow, scheme, size.width(), size.height());
        // Past the dot and its halo (the first 10), the first column with the text's ink.
        int first = -1;
        for (int x = 11; x < size.width() && first < 0; ++x)
            for (int y = 0; y < size.height(); ++y)
                if (near(at(image, x, y), theme.accent(), 60)) {
                    first = x;
                    break;
                }
        EXPECT_GE(first, int(QVEyebrow::textLeft));
        EXPECT_LE(first, int(QVEyebrow::textLeft) + 1);
        EXPECT_DOUBLE_EQ(QVEyebrow::textLeft, 2 + 6 + 8);
    }
}

TEST(Render, TheActionMenuCardAndItsHighlightedRow)
{
    for (ColorScheme scheme : schemes) {
        SCOPED_TRACE(nameOf(scheme));
        const QVTheme theme(scheme);
        QList<QVActionMenuItem> items(2);
        items[0].title = QStringLiteral("Rinomina");
        items[1].title = QStringLiteral("Elimina");
        items[1].destructive = true;
        auto* view = new QVActionMenuView(items, {}, true, Scheduler::main());
        view->setHovered(items[1].id);
        const QSize size = view->sizeHint();
        QVTheme::setScheme(view, scheme);
        const auto look = view->look(); // the render takes the view
        const QImage image = UIShots::renderToImage(view, scheme, size.width(), size.height());
        EXPECT_TRUE(near(at(image, look.card.left() + 3, look.card.top() + 20), theme.surface()));
        const QRectF hovered = look.rows[1].rect;
        EXPECT_TRUE(near(
            at(image, hovered.right() - 4, hovered.center().y()), over(rgba8(229, 72, 77, 0.10), theme.surface())));
        EXPECT_EQ(look.card.width(), ActionMenuLook::minimumWidth);
    }
}

TEST(Render, AForcedHoverTipFloatsAboveItsButton)
{
    ManualClock clock;
    for (ColorScheme scheme : schemes) {
        SCOPED_TRACE(nameOf(scheme));
        const QVTheme theme(scheme);
        auto* holder = new QWidget;
        auto* button = new QVIconButton(
            { QStringLiteral("play"), 26, 13, QStringLiteral("Play audio"), 7, std::chrono::milliseconds(500), true },
            clock, holder);
        button->move(60, 50);
        holder->setFixedSize(160, 90);
        const QImage image = UIShots::renderToImage(holder, scheme, 160, 90);
        // Highlight behind the button, the tip's fill 32 above its top edge, centred.
        EXPECT_TRUE(
            near(at(image, 62, 52), over(theme.textAt(theme.isDark() ? 0.10 : 0.07), theme.windowBackground())));
        EXPECT_TRUE(near(at(image, 73, 50 - 32 + 1.5), theme.text(), 8));
        EXPECT_TRUE(near(at(image, 8, 30), theme.windowBackground(), 2)); // clear beside the tip
    }
}

TEST(Render, TheSettingsPageIsOnTheWindowColourWithItsTitle)
{
    for (ColorScheme scheme : schemes) {
        SCOPED_TRACE(nameOf(scheme));
        const QVTheme theme(scheme);
        auto* page = new QVPanelPage(QStringLiteral("Generali"));
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        const QImage image = UIShots::renderToImage(page, scheme, 600, 300);
        EXPECT_TRUE(near(at(image, 5, 5), theme.settingsWindowColor()));
        EXPECT_TRUE(near(at(image, 590, 290), theme.settingsWindowColor()));
        int inked = 0;
        for (int y = 34; y < 80; ++y)
            for (int x = 40; x < 200; ++x)
                if (near(at(image, x, y), theme.text(), 40))
                    ++inked;
        EXPECT_GT(inked, 20);
    }
}

TEST(Render, EveryKitSceneIsWrittenInBothSchemes)
{
    // The developer switch names the folder; the run makes it and writes every scene in both schemes.
    const QString folder = testHome() + QStringLiteral("/shots/kit");
    const QString summary
        = QStringLiteral("ui-shots: %1 file scritti in %2").arg(UIShots::kitScenes().size() * 2).arg(folder);
    const int before = loggedLinesWith(summary).size();
    qputenv("QUENVALE_UI_SHOTS", folder.toUtf8());
    UIShots::run();
    qunsetenv("QUENVALE_UI_SHOTS");
    EXPECT_EQ(loggedLinesWith(summary).size(), before + 1);
    for (const auto& scene : UIShots::kitScenes()) {
        for (const char* variant : { "-light", "-dark" }) {
            const QString path
                = folder + QLatin1Char('/') + scene.name() + QLatin1String(variant) + QStringLiteral(".png");
            SCOPED_TRACE(path.toStdString());
            const QImage image(path);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(int(scene.width()), int(scene.height())));
            EXPECT_EQ(loggedLinesWith(QStringLiteral("ui-shots: ") + QFileInfo(path).fileName()).isEmpty(), false);
        }
    }
    if (qEnvironmentVariableIsSet("QV_KEEP_SHOTS"))
        UIShots::renderKitScenes(qEnvironmentVariable("QV_KEEP_SHOTS"));
}

// The toast scenes' centres and their overlays' tickers cancel on the scene's time while the host deletes
// them: rendering the scenes and tearing their hosts down ends cleanly, and every round draws the same
// frames (a scene's time starts where the scene says, not where the last round left it).
TEST(Render, TheToastScenesRenderAndEndCleanlyRoundAfterRound)
{
    QList<UIShots::Scene> toasts;
    for (const UIShots::Scene& scene : UIShots::kitScenes())
        if (scene.name().startsWith(QStringLiteral("toast")))
            toasts.append(scene);
    ASSERT_EQ(toasts.size(), 3);
    QList<QImage> rounds[2];
    for (auto& images : rounds) {
        for (const UIShots::Scene& scene : toasts)
            for (ColorScheme scheme : schemes)
                images.append(UIShots::renderToImage(scene.build(scheme), scheme, scene.width(), scene.height()));
    }
    for (int i = 0; i < rounds[0].size(); ++i) {
        SCOPED_TRACE(toasts[i / 2].name().toStdString() + "-" + nameOf(schemes[i % 2]));
        ASSERT_FALSE(rounds[0][i].isNull());
        EXPECT_EQ(rounds[0][i], rounds[1][i]);
    }
}

// A file that cannot be written is logged as a failure, never as written.
TEST(Render, AFailedWriteIsNotLoggedAsWritten)
{
    const QString missing = testHome() + QStringLiteral("/no-such-folder/inner");
    const QString name = QStringLiteral("unwritable-shot");
    const int before = loggedLinesWith(QStringLiteral("ui-shots: FALLITO (scrittura) unwritable-shot")).size();
    EXPECT_FALSE(UIShots::renderHostedView(new QWidget, ColorScheme::light, missing, name, 40, 30));
    EXPECT_FALSE(QFileInfo::exists(missing + QStringLiteral("/unwritable-shot.png")));
    EXPECT_TRUE(loggedLinesWith(QStringLiteral("ui-shots: unwritable-shot.png")).isEmpty());
    EXPECT_EQ(loggedLinesWith(QStringLiteral("ui-shots: FALLITO (scrittura) unwritable-shot")).size(), before + 1);
    // The name always gets ".png": a name ending in it is doubled; rendering twice replaces the file.
    const QString folder = testHome() + QStringLiteral("/twice");
    QDir().mkpath(folder);
    EXPECT_TRUE(UIShots::renderHostedView(new QWidget, ColorScheme::dark, folder, QStringLiteral("x.png"), 40, 30));
    EXPECT_TRUE(UIShots::renderHostedView(new QWidget, ColorScheme::dark, folder, QStringLiteral("x.png"), 40, 30));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/x.png.png")));
}

} // namespace

namespace {
// A square of one colour, turned green by whatever the case arranges after it is built.
class Swatch final : public QWidget {
public:
    Swatch() { setFixedSize(40, 30); }
    void turnGreen()
    {
        m_fill = Qt::green;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_fill); }

private:
    QColor m_fill = Qt::red;
};
} // namespace

// A shot waits for what the view has under way before the old fixed wait ran out: a timer of the view, one
// of the main scheduler, a background job whose answer comes back to the main thread, an animation. Work
// due only later is not waited for.
TEST(Render, AShotWaitsForTheViewsPendingWork)
{
    using namespace std::chrono_literals;
    struct Row {
        const char* name;
        std::function<void(Swatch*)> arrange;
        QColor expected;
    };
    const auto greenAfter = [](std::chrono::milliseconds delay) {
        return [delay](Swatch* s) {
            auto* timer = new QTimer(s);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, s, &Swatch::turnGreen);
            timer->start(delay);
        };
    };
    const Row rows[] = {
        { "a timer of the view", greenAfter(120ms), Qt::green },
        { "a timer of the main scheduler",
            [](Swatch* s) {
                QPointer<Swatch> swatch(s);
                Scheduler::main().schedule(120ms, [swatch] {
                    if (swatch)
                        swatch->turnGreen();
                });
            },
            Qt::green },
        { "a background job",
            [](Swatch* s) {
                QThreadPool::globalInstance()->start([s] {
                    QThread::msleep(120);
                    onMain(s, [s] { s->turnGreen(); });
                });
            },
            Qt::green },
        { "an animation",
            [](Swatch* s) {
                auto* animation = new QVariantAnimation(s);
                animation->setStartValue(0);
                animation->setEndValue(1);
                animation->setDuration(120);
                QObject::connect(animation, &QVariantAnimation::finished, s, [s] { s->turnGreen(); });
                animation->start();
            },
            Qt::green },
        { "a timer due after the wait", greenAfter(5s), Qt::red },
    };
    const QString folder = testHome() + QStringLiteral("/settled");
    QDir().mkpath(folder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* swatch = new Swatch;
        row.arrange(swatch);
        ASSERT_TRUE(UIShots::renderHostedView(swatch, ColorScheme::light, folder, QStringLiteral("swatch"), 40, 30));
        const QImage image(folder + QStringLiteral("/swatch.png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(near(at(image, 20, 15), row.expected));
    }
}
