/*
 * Paints grids of bundled icons into in-memory images and saves each as a PNG. The lists of icons,
 * illustrations and pages drive everything: for each page, one sheet per pixel density is drawn
 * for the icons and one for the illustrations. Layout is done in points, with the image's pixel
 * ratio turning points into pixels. An icon that the bundle lacks leaves its cell empty, whereas a
 * sheet that can't be saved is logged and counted in the result.
 */
#include "devmodes/IconSheet.h"
#include "uikit/PngFile.h"

#include "platform/Log.h"
#include "uikit/ResourceBundle.h"

#include <QDir>
#include <QImage>
#include <QPainter>

namespace IconSheet {

namespace {
constexpr int cell = 40;
// Must match the lists: 11 icons of 40 points make 440 across, and 3 rows make 120 down.
constexpr QSize sheetPoints(440, 120);
// Four illustrations in 64-point columns make 256.
constexpr QSize heroPoints(256, 64);
// Serves both as the dark page's background and as the ink of template icons on the light page.
const QColor nearBlack = QColor::fromRgb(20, 21, 22);
// Row 0 shows every icon untinted; rows 1 and 2 only the template icons, in these tints.
const QColor tints[] = { QColor(), QColor::fromRgb(232, 114, 76), QColor::fromRgb(127, 168, 204) };

QImage blankSheet(QSize points, int scale, const QColor& background)
{
    QImage image(points * scale, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painters on this image work in points: at scale 2 the icon sheet holds
    // 880 x 240 pixels but is still addressed as 440 x 120.
    image.setDevicePixelRatio(scale);
    image.fill(background);
    return image;
}

// The icon in one ink, kept only where the icon is opaque.
QPixmap tinted(const QPixmap& icon, const QColor& ink)
{
    QImage image(icon.size(), QImage::Format_ARGB32_Premultiplied);
    // Copying the icon's ratio makes it cover the filled image exactly when drawn at the origin.
    image.setDevicePixelRatio(icon.devicePixelRatio());
    image.fill(ink);
    QPainter painter(&image);
    // DestinationIn keeps the ink already there and multiplies it by the icon's alpha, so soft
    // edges stay soft and the icon's own colours are dropped.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawPixmap(0, 0, icon);
    painter.end();
    return QPixmap::fromImage(image);
}

bool save(const QImage& image, const QString& directory, const QString& name)
{
    FileError error;
    if (PngFile::write(image, QDir(directory).filePath(name), error))
        return true;
    qv::log(QStringLiteral("icon-sheet: FALLITO (scrittura) ") + name + QStringLiteral(" — ") + error.text);
    return false;
}

QImage iconSheet(const Background& background, int scale)
{
    QImage image = blankSheet(sheetPoints, scale, background.colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The page is recognised by its name, so renaming "dark" in the list would change the ink
    // chosen in row 0.
    const bool dark = background.name == QLatin1String("dark");
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < int(icons().size()); ++column) {
            const Icon& icon = icons()[column];
            // The column still advances, so a template icon keeps the same column in all three
            // rows.
            if (row > 0 && !icon.isTemplate)
                continue;
            const auto found
                = ResourceBundle::shared().bundleIcon(icon.name, { icon.points, icon.points * 2 }, icon.points);
            if (!found)
                continue;
            // Centres the icon in its cell: a 16-point icon has a margin of (40 - 16) / 2 = 12, so
            // "status-idle" (column 6) in row 1 starts at 252, 52.
            const QRectF rect(cell * column + (cell - icon.points) / 2.0, cell * row + (cell - icon.points) / 2.0,
                icon.points, icon.points);
            QPixmap pixmap = found->pixmap(QSize(icon.points, icon.points), double(scale));
            // Row 0 picks white or near-black to stand out from the page, so the empty first entry
            // of the tints is never used.
            if (icon.isTemplate)
                pixmap = tinted(pixmap, row == 0 ? (dark ? QColor(Qt::white) : nearBlack) : tints[row]);
            // The source rectangle is in the pixmap's own pixels and the target in points, so the
            // whole pixmap is fitted to the cell's icon area whatever its density.
            painter.drawPixmap(rect, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
        }
    }
    return image;
}

QImage heroSheet(const Background& background)
{
    QImage image = blankSheet(heroPoints, 2, background.colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int column = 0; column < int(heroes().size()); ++column) {
        const Hero& hero = heroes()[column];
        const auto found = ResourceBundle::shared().bundleIcon(hero.name, { hero.pixels }, hero.points);
        if (!found)
            continue;
        const QPixmap pixmap = found->pixmap(QSize(hero.points, hero.points), 2.0);
        // Centred in a 64-point square: "hero-clock", 24 points wide in column 2, starts at 128 +
        // 20 = 148 across and 20 down.
        painter.drawPixmap(
            QRectF(64 * column + (64 - hero.points) / 2.0, (64 - hero.points) / 2.0, hero.points, hero.points), pixmap,
            QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    }
    return image;
}
} // namespace

const QList<Icon>& icons()
{
    static const QList<Icon> list = {
        { QStringLiteral("icon-analytics"), 16, false },
        { QStringLiteral("icon-update"), 16, false },
        { QStringLiteral("tab-general"), 20, false },
        { QStringLiteral("tab-dictation"), 20, false },
        { QStringLiteral("tab-cleanup"), 20, false },
        { QStringLiteral("tab-account"), 20, false },
        { QStringLiteral("status-idle"), 16, true },
        { QStringLiteral("status-recording"), 16, true },
        { QStringLiteral("status-transcribing"), 16, true },
        { QStringLiteral("status-cleaning"), 16, true },
        { QStringLiteral("status-typing"), 16, true },
    };
    return list;
}

const QList<Hero>& heroes()
{
    static const QList<Hero> list = {
        { QStringLiteral("hero-seal"), 256, 46 },
        { QStringLiteral("hero-folder"), 128, 20 },
        { QStringLiteral("hero-clock"), 128, 24 },
        { QStringLiteral("hero-heart"), 192, 36 },
    };
    return list;
}

const QList<Background>& backgrounds()
{
    static const QList<Background> list = {
        { QStringLiteral("light"), QColor::fromRgb(244, 240, 231) },
        { QStringLiteral("dark"), nearBlack },
    };
    return list;
}

QStringList fileNames()
{
    // Repeats the loops and name patterns of the rendering, so a change to either must be made in
    // both. Two pages give four icon sheets and two illustration sheets.
    QStringList names;
    for (const Background& background : backgrounds())
        for (int scale : { 1, 2 })
            names.append(QStringLiteral("icons-%1@%2x.png").arg(background.name).arg(scale));
    for (const Background& background : backgrounds())
        names.append(QStringLiteral("heroes-%1@2x.png").arg(background.name));
    return names;
}

int render()
{
    const QString directory = qEnvironmentVariable("QUENVALE_ICON_SHEET");
    if (directory.isEmpty())
        return 0;
    QDir().mkpath(directory);
    int failed = 0;
    // A failed save adds one and the loop goes on, so the remaining sheets are still attempted.
    for (const Background& background : backgrounds())
        for (int scale : { 1, 2 })
            failed += save(iconSheet(background, scale), directory,
                          QStringLiteral("icons-%1@%2x.png").arg(background.name).arg(scale))
                ? 0
                : 1;
    for (const Background& background : backgrounds())
        failed
            += save(heroSheet(background), directory, QStringLiteral("heroes-%1@2x.png").arg(background.name)) ? 0 : 1;
    qv::log(QStringLiteral("icon-sheet: scritto in ") + directory);
    return failed;
}

} // namespace IconSheet
