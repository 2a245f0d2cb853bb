/*
 * Builds QR codes as images and can set a logo into the middle of one. A message becomes a small
 * picture of one pixel per module, and the logo variant enlarges that picture, shrinks the logo if
 * needed, turns the modules around it white and draws it on top. The last two steps share one
 * silhouette, so the cleared area follows the logo's real outline and not its box. Failure to
 * encode gives an empty result, while a missing logo still gives a plain code.
 */
#include "onboarding/showcase/QRCodeImage.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace QRCodeImage {

namespace {
struct CodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using CodePtr = std::unique_ptr<QRcode, CodeDeleter>;

// The match is exact and case-sensitive: "h" or an empty string gives no level, and qrCodeImage
// then returns none.
std::optional<QRecLevel> levelOf(const QString& level)
{
    if (level == QStringLiteral("L"))
        return QR_ECLEVEL_L;
    if (level == QStringLiteral("M"))
        return QR_ECLEVEL_M;
    if (level == QStringLiteral("Q"))
        return QR_ECLEVEL_Q;
    if (level == QStringLiteral("H"))
        return QR_ECLEVEL_H;
    return std::nullopt;
}
} // namespace

std::optional<QImage> qrCodeImage(const QString& message, const QString& level)
{
    const auto ec = levelOf(level);
    if (!ec)
        return std::nullopt;
    const QByteArray bytes = message.toUtf8();
    // 8-bit data: the bytes exactly as given, whatever they hold.
    CodePtr code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, *ec));
    // The library returns null when it cannot encode, for example when the data is empty or too
    // long for the largest symbol at this level.
    if (!code || code->width <= 0)
        return std::nullopt;
    const int n = code->width;
    QImage image(n, n, QImage::Format_RGB32);
    // Modules are stored row by row, one byte each. Only the lowest bit says dark or light; the
    // other bits describe the module's role and must be masked off.
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column)
            image.setPixel(column, row, (code->data[row * n + column] & 1) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

std::optional<QImage> qrCodeWithLogo(const QString& message, const std::optional<QImage>& logo, int pixelsPerModule,
    int logoModules, double clearModules)
{
    const auto modules = qrCodeImage(message, QStringLiteral("H"));
    if (!modules)
        return std::nullopt;
    const int s = std::max(pixelsPerModule, 1);
    const int n = modules->width();
    const int e = n * s;
    QImage code(e, e, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&code);
        // Enlarging without smoothing keeps each module a sharp s × s square. The block ends this
        // painter before the image is returned or painted again.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, e, e), *modules);
    }
    if (!logo || logo->isNull() || logo->height() < 1)
        return code;

    // The logo's silhouette in black, centred on whole pixels.
    QImage silhouette(e, e, QImage::Format_ARGB32_Premultiplied);
    if (silhouette.isNull())
        return code;
    silhouette.fill(Qt::transparent);
    {
        double height = double(logoModules * s);
        double width = height * double(logo->width()) / double(logo->height());
        // Level H restores about 30 % of a code: the logo with its moat is kept to a fifth of the
        // modules and clear of the three finder patterns, whatever the logo's shape.
        const double moat = 2 * clearModules * s;
        const double room = std::max(1.0, double(n - 18) * s);
        const double limit = 0.2 * double(e) * double(e);
        // The smallest factor wins, and 1 keeps a small logo from growing. With n = 33, s = 8, an
        // 88-pixel square logo and a moat of 8, room is 120 and limit about 13939: the factors are
        // 1, 1.25, 1.25 and about 1.23, so the logo stays at 88.
        const double fit = std::min({ 1.0, room / (width + moat), room / (height + moat),
            std::sqrt(limit / ((width + moat) * (height + moat))) });
        width *= fit;
        height *= fit;
        const QRectF box(
            std::round((e - width) / 2), std::round((e - height) / 2), std::round(width), std::round(height));
        QPainter painter(&silhouette);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, *logo);
        // SourceIn keeps the alpha already drawn and replaces the colour, so the logo turns black
        // with its soft edges intact.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(0, 0, e, e), Qt::black);
    }
    // Modules the widened logo touches turn white.
    const int m = int(std::lround(clearModules * s));
    QPainter painter(&code);
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            // The module's square is widened by m on each side and cut to the image, so the scan
            // below stays inside the pixel rows. With s = 8 and m = 4, row 10 looks at pixel rows
            // 76 to 91.
            const int top = std::max(row * s - m, 0), bottom = std::min((row + 1) * s + m, e);
            const int left = std::max(column * s - m, 0), right = std::min((column + 1) * s + m, e);
            bool touches = false;
            for (int y = top; y < bottom && !touches; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(silhouette.constScanLine(y));
                for (int x = left; x < right; ++x) {
                    if (qAlpha(line[x]) >= 41) {
                        touches = true;
                        break;
                    }
                }
            }
            if (touches)
                painter.fillRect(QRect(column * s, row * s, s, s), Qt::white);
        }
    }
    painter.drawImage(0, 0, silhouette);
    return code;
}

} // namespace QRCodeImage
