/*
 * Draws the overlay widgets off screen into PNG files, one after another, and counts those that
 * fail. Small factories build each widget with fixed inputs; pills then go to renderAlone, which
 * keeps the background transparent, and bars to the shared backdrop renderer in UIShots. The
 * target folder comes from the environment, and an unset one turns the run into a no-op. The size
 * helpers serve both the rendering and the list of expected files, so the loops and names in the
 * two must change together.
 */
#include "devmodes/OverlayShots.h"
#include "platform/Clock.h"
#include "uikit/PngFile.h"

#include "core/Settings.h"
#include "overlay/PillOverlayView.h"
#include "overlay/RestingMorphView.h"
#include "platform/Log.h"
#include "uikit/UIShots.h"

#include <QDir>
#include <QImage>

#include <cmath>
#include <memory>

namespace OverlayShots {

namespace {
// The flat pill before scaling; at 0.66 it comes to 46.2 by 18.48 points.
constexpr QSizeF pillPoints(70, 28);

QSizeF lineSize(const UserDefaults& defaults, const QString& edge)
{
    const double length = restingBarLength(defaults);
    // The 8 extra points go to the thickness only. A bar 100 long and 6 thick gives 100 by 14 at
    // the bottom and 14 by 100 at a side.
    const double thickness = restingBarThickness(defaults) + 8;
    return edge == QLatin1String("bottom") ? QSizeF(length, thickness) : QSizeF(thickness, length);
}

QSizeF dictateBoxSize(const UserDefaults& defaults)
{
    return { RestingMorphView::buttonTarget(defaults).width() + 8, 44 };
}

// The view alone, nothing drawn behind it, at the screen's density.
bool renderAlone(QWidget* view, const QString& name, const QString& directory)
{
    // Takes ownership, so the view is deleted on both returns and the caller must not keep the
    // pointer.
    std::unique_ptr<QWidget> owner(view);
    // Has to be set before show(), which then lays the view out without putting a window on the
    // screen.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->show();
    UIShots::settle(view, std::chrono::milliseconds(200));
    const double ratio = view->devicePixelRatioF();
    // Rounded up so a fractional ratio cuts off no edge: 81 points at 1.25 are 101.25, so 102
    // pixels.
    QImage image(QSize(int(std::ceil(view->width() * ratio)), int(std::ceil(view->height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painting is measured in points and the view fills the whole image.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background flag, so the transparent fill
    // stays around the shape.
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    FileError error;
    if (!PngFile::write(image, QDir(directory).filePath(name + QStringLiteral(".png")), error)) {
        qv::log(QStringLiteral("overlay-shot: FALLITO (scrittura) ") + name + QStringLiteral(" — ") + error.text);
        return false;
    }
    qv::log(QStringLiteral("overlay-shot: ") + name + QStringLiteral(".png"));
    return true;
}

PillOverlayView* pill(const UserDefaults& defaults, Scheduler& scheduler, double scale, int rotation)
{
    // Has no parent: whoever calls this owns the view until renderAlone takes it.
    auto* view = new PillOverlayView(defaults, pillPoints * scale, rotation, Clock::system(), scheduler);
    view->setLevelProvider(sampleLevel);
    // A few frames of the steady voice, so the smoothed level has risen to it.
    for (int i = 0; i < 8; ++i)
        (void)view->nextFrame();
    return view;
}

RestingMorphView* restingBar(
    const UserDefaults& defaults, Scheduler& scheduler, const QString& edge, QSizeF size, double progress)
{
    auto* view = new RestingMorphView(defaults, Clock::system(), scheduler);
    // toSize() rounds to whole points, so a fractional bar length can differ slightly from the
    // size in expectedFiles.
    view->setFixedSize(size.toSize());
    view->setEdge(edge);
    // 0 is the resting line and 1 the opened box.
    view->setProgress(progress);
    view->update();
    return view;
}
} // namespace

const QList<PillSize>& pillSizes()
{
    static const QList<PillSize> list
        = { { QStringLiteral("small"), 0.66 }, { QStringLiteral("medium"), 1.0 }, { QStringLiteral("large"), 1.15 } };
    return list;
}

const QStringList& lineEdges()
{
    static const QStringList edges = { QStringLiteral("bottom"), QStringLiteral("left"), QStringLiteral("right") };
    return edges;
}

float sampleLevel()
{
    return 0.7f;
}

QList<std::pair<QString, QSizeF>> expectedFiles(const UserDefaults& defaults)
{
    // Listed in the order in which render() writes them, without the .png ending.
    QList<std::pair<QString, QSizeF>> files;
    for (const PillSize& size : pillSizes())
        files.append({ QStringLiteral("overlay-pill-") + size.name, pillPoints * size.scale });
    files.append({ QStringLiteral("overlay-pill-vertical"), pillPoints.transposed() });
    for (const QString& edge : lineEdges())
        files.append({ QStringLiteral("overlay-line-") + edge, lineSize(defaults, edge) });
    files.append({ QStringLiteral("overlay-dictate-box"), dictateBoxSize(defaults) });
    return files;
}

int render(const UserDefaults& defaults, Scheduler& scheduler)
{
    const QString directory = qEnvironmentVariable("QUENVALE_OVERLAY_SHOT");
    if (directory.isEmpty())
        return 0;
    QDir().mkpath(directory);
    int failed = 0;
    for (const PillSize& size : pillSizes())
        failed += renderAlone(
                      pill(defaults, scheduler, size.scale, 0), QStringLiteral("overlay-pill-") + size.name, directory)
            ? 0
            : 1;
    // Stood up as at a side edge: the widget is the pill turned a quarter.
    failed
        += renderAlone(pill(defaults, scheduler, 1.0, -90), QStringLiteral("overlay-pill-vertical"), directory) ? 0 : 1;
    for (const QString& edge : lineEdges())
        failed += UIShots::renderOnBackdrop(restingBar(defaults, scheduler, edge, lineSize(defaults, edge), 0),
                      QStringLiteral("overlay-line-") + edge, directory)
            ? 0
            : 1;
    // Fully opened: the key caps pop while the render waits.
    failed += UIShots::renderOnBackdrop(
                  restingBar(defaults, scheduler, QStringLiteral("bottom"), dictateBoxSize(defaults), 1),
                  QStringLiteral("overlay-dictate-box"), directory)
        ? 0
        : 1;
    qv::log(QStringLiteral("overlay-shot: fatto"));
    return failed;
}

} // namespace OverlayShots
