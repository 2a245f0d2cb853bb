/*
 * Paints a wide promotional card: a blurred photograph, a drawn phone, a QR tile and two wrapped
 * texts. The layout runs from the right edge inwards, so the phone fixes the tile's place and the
 * tile fixes the room left for the text. Costly pictures are made once and kept: the QR code for
 * the whole run, the blurred background per banner and also once across banners. The phone is
 * drawn by a static function that serves both its own widget and the card.
 */
#include "onboarding/showcase/QVGetIPhoneBanner.h"

#include "core/Endpoints.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "onboarding/showcase/QRCodeImage.h"
#include "onboarding/showcase/ShowcaseImages.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/ResourceBundle.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {
// From the right edge inwards the card holds trailing, the phone, rowGap, the QR tile, rowGap, the
// text and leading. qrTileRect and paintEvent both work out the phone's left edge from these
// values and must agree.
constexpr double phoneWidth = 118, phoneTop = 26, tilePadding = 8, rowGap = 26, leading = 28, trailing = 34;
// The widest a text line may get; a narrow card gives less.
constexpr double textWidth = 400;


// Used both to measure the title and to draw it. A difference between the two, even in letter
// spacing, could wrap the title differently from the box measured for it.
QFont titleFont()
{
    QFont font = displayTitleFont(26);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    return font;
}

// A soft blur: the image shrunk and drawn back up smoothly, twice.
QImage blurred(const QImage& image, double radius)
{
    if (image.isNull())
        return image;
    // A radius of 16 gives a factor of 8: an 800 × 320 image shrinks to 100 × 40, then to 50 × 20,
    // and is stretched back to full size. The floor of 2 makes even a small radius blur, and the
    // floors of 1 keep tiny images from vanishing.
    const double factor = std::max(2.0, radius / 2);
    QImage small
        = image.scaled(QSize(std::max(1, int(image.width() / factor)), std::max(1, int(image.height() / factor))),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    small = small.scaled(QSize(std::max(1, small.width() / 2), std::max(1, small.height() / 2)), Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
    return small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
// The card's background: the photograph drawn at the size it fills, blurred; a dark green-grey without it.
// The last one made is kept for every banner: a section opened again draws at once.
QImage blurredCard(const QString& photoName, QSize size, double ratio)
{
    // Room for one card only: another photograph, size or pixel ratio replaces it. Banners of
    // different sizes shown together would take turns and rebuild it. It has no lock, so it
    // belongs to the GUI thread.
    static struct {
        QString photo;
        QSize size;
        double ratio = 0;
        QImage image;
    } last;
    if (last.photo == photoName && last.size == size && last.ratio == ratio && !last.image.isNull())
        return last.image;
    const QRectF card(QPointF(0, 0), QSizeF(size));
    // The image is sized in device pixels, and the ratio set on it lets the drawing below go on in
    // the card's own coordinates.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    auto& bundle = ResourceBundle::shared();
    const std::optional<QSizeF> natural = bundle.naturalSize(QStringLiteral("onboarding"), photoName);
    // The photograph covers 1.2 times the card and is centred, so at least a tenth of the card's
    // size hangs over on each side. For a 900 × 200 card the target is 1080 × 240, and a 1600 ×
    // 1000 photograph is drawn at 1080 × 675.
    const QSizeF filled = natural ? natural->scaled(card.size() * 1.2, Qt::KeepAspectRatioByExpanding) : QSizeF();
    // Drawn at the size it fills and not kept at that size: only the blurred card is.
    const auto photo
        = natural ? bundle.imageAt(QStringLiteral("onboarding"), photoName, filled, ratio, false) : std::nullopt;
    if (photo && !photo->isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(card.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), *photo);
        // The painter must let go of the image before the blurred one takes its place.
        p.end();
        image = blurred(image, 16);
    } else {
        QLinearGradient plain(card.topLeft(), card.topRight());
        plain.setColorAt(0, QColor(43, 46, 42));
        plain.setColorAt(1, QColor(58, 61, 56));
        p.fillRect(card, plain);
    }
    last = { photoName, size, ratio, image };
    return image;
}
} // namespace

// Everything but the side keys' thickness and overhang scales with the width. For 118 the bezel is
// about 3.1, the screen inset 7.1, the screen 103.8 × 225.8 and the whole phone about 239.9 high.
QViPhoneMockup::Metrics QViPhoneMockup::metrics(double w)
{
    Metrics m;
    m.width = w;
    m.bezel = w * 0.026;
    m.screenInset = m.bezel + w * 0.034;
    m.screenWidth = w - 2 * m.screenInset;
    m.screenHeight = m.screenWidth * 874.0 / 402.0;
    m.height = 2 * m.screenInset + m.screenHeight;
    m.cornerRadius = w * 0.175;
    const double islandWidth = m.screenWidth * 0.315, islandHeight = m.screenHeight * 0.043;
    const double islandCentre = m.screenInset + m.screenHeight * 0.037;
    // The island is placed by its centre, a little below the screen's top edge. At width 118 it is
    // about 32.7 × 9.7 with its top near 10.6.
    m.island = QRectF((w - islandWidth) / 2, islandCentre - islandHeight / 2, islandWidth, islandHeight);
    const double h = m.height;
    const struct {
        double height, left, top;
    } keys[] = { { h * 0.045, -1.4, h * 0.17 }, { h * 0.075, -1.4, h * 0.25 }, { h * 0.075, -1.4, h * 0.345 },
        { h * 0.11, w - 0.8, h * 0.27 }, { h * 0.07, w - 0.8, h * 0.55 } };
    // Three keys sit on the left and two on the right. Each is 2.2 wide and overlaps the body by
    // 0.8, so 1.4 sticks out on either side, and the left ones have negative x.
    for (const auto& key : keys)
        m.keys << QRectF(key.left, key.top, 2.2, key.height);
    return m;
}

QViPhoneMockup::QViPhoneMockup(double width, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
{
    // The phone is only a picture; clicks on it go to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The 40 extra are 20 on each side. Of the 44, 12 lie above and 32 below, as the shadow falls
// downwards; paintEvent's shift by (20, 12) must match this split.
QSize QViPhoneMockup::sizeHint() const
{
    // Room for the side keys and the shadow.
    return QSize(int(std::ceil(m_width + 40)), int(std::ceil(metrics(m_width).height + 44)));
}

// Draws with the phone's top-left corner at the painter's origin, so callers translate first. Side
// keys and shadow reach outside the phone's rectangle. The painter's state is restored at the end.
void QViPhoneMockup::paint(QPainter& painter, double width)
{
    const Metrics m = metrics(width);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF outer(0, 0, m.width, m.height);
    const QPainterPath body = KitPaint::rounded(outer, m.cornerRadius);
    KitPaint::shadow(painter, body, QColor(0, 0, 0, 115), 14, QPointF(0, 8));
    QLinearGradient metal(outer.topLeft(), outer.bottomRight());
    metal.setColorAt(0, QColor(201, 203, 206));
    metal.setColorAt(1.0 / 3, QColor(117, 119, 123));
    metal.setColorAt(2.0 / 3, QColor(218, 219, 221));
    metal.setColorAt(1, QColor(129, 131, 135));
    painter.fillPath(body, metal);
    // The corner radius shrinks by the same amount as the edge moves in, which keeps the inner and
    // outer curves parallel. The screen's clip below does the same.
    painter.fillPath(
        KitPaint::rounded(outer.adjusted(m.bezel, m.bezel, -m.bezel, -m.bezel), m.cornerRadius - m.bezel), Qt::black);
    const QRectF screen(m.screenInset, m.screenInset, m.screenWidth, m.screenHeight);
    painter.save();
    painter.setClipPath(KitPaint::rounded(screen, m.cornerRadius - m.screenInset));
    // The home screen at the size and pixel ratio drawn: at its own size it is a large picture for a small phone.
    if (const auto home = ShowcaseImages::mockupImageAt(
            QStringLiteral("ios-home"), screen.size(), painter.device()->devicePixelRatioF());
        home && !home->isNull())
        painter.drawImage(screen, *home);
    else
        painter.fillRect(screen, QColor(251, 250, 247));
    // Ends the clip to the screen and brings back the caller's. The rim and the side keys lie
    // outside the screen and would otherwise not show.
    painter.restore();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(m.island, m.island.height() / 2, m.island.height() / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 115), 0.6));
    // Moving the path in by half the pen's width of 0.6 keeps the whole light rim on the body.
    painter.drawPath(KitPaint::rounded(outer.adjusted(0.3, 0.3, -0.3, -0.3), m.cornerRadius - 0.3));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(142, 144, 148));
    for (const QRectF& key : m.keys)
        painter.drawRoundedRect(key, 1, 1);
    painter.restore();
}

void QViPhoneMockup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(20, 12);
    paint(painter, m_width);
}

QVGetIPhoneBanner::QVGetIPhoneBanner(const QString& photo, QWidget* parent)
    : QWidget(parent)
    , m_photo(photo)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The class's own height constant hides QWidget::height() here and in the layout below. The
    // card stretches in width only.
    setFixedHeight(int(height));
    setAccessibleDescription(accessibleQRLabel());
    // The visible texts are looked up at each paint, so a repaint is enough for them. The
    // accessible description is stored in the widget and has to be set again.
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] {
        setAccessibleDescription(accessibleQRLabel());
        update();
    });
}

// What a Linux desktop's user can get: the companion app exists for the iPhone alone, and none is assumed to
// be at hand.
QString QVGetIPhoneBanner::titleText(const std::optional<QString>& language)
{
    return translate(QStringLiteral("Quenvale per iPhone"), QStringLiteral("Quenvale for iPhone"), language);
}

QString QVGetIPhoneBanner::instructionText(const std::optional<QString>& language)
{
    return translate(QStringLiteral("L'app compagna c'è solo per iPhone. Inquadra il codice con la fotocamera "
                                    "dell'iPhone: si apre l'app, o l'App Store se non ce l'hai ancora."),
        QStringLiteral("The companion app is for iPhone only. Scan the code with the iPhone's camera: it opens the "
                       "app, or the App Store if you don't have it yet."),
        language);
}

QUrl QVGetIPhoneBanner::iPhonePageURL()
{
    // Adds the last path segment with exactly one slash before it: an empty path becomes "/ios"
    // and "/en/" becomes "/en/ios".
    QUrl url = productSiteBaseURL();
    url.setPath(url.path().endsWith(QLatin1Char('/')) ? url.path() + QStringLiteral("ios")
                                                      : url.path() + QStringLiteral("/ios"));
    return url;
}

const std::optional<QImage>& QVGetIPhoneBanner::iPhoneQRImage()
{
    // Made on first use and kept, even if the result is none. At 8 pixels per module the logo asks
    // for 88 pixels of height and a moat of 4 around it. Without the logo picture this is the
    // plain code.
    static const std::optional<QImage> image = [] {
        const auto fromBundle = ShowcaseImages::onboardingImageCached(QStringLiteral("ear-logo"));
        return QRCodeImage::qrCodeWithLogo(iPhonePageURL().toString(QUrl::FullyEncoded), fromBundle, 8, 11, 0.5);
    }();
    return image;
}

QString QVGetIPhoneBanner::accessibleQRLabel()
{
    return translate(QStringLiteral("Codice QR per scaricare Quenvale sull'iPhone"),
        QStringLiteral("QR code to get Quenvale on iPhone"));
}

QRectF QVGetIPhoneBanner::qrTileRect() const
{
    const auto& qr = iPhoneQRImage();
    // Half the image's width gives two image pixels per point. A code of 33 modules is 264 pixels
    // wide, so it takes 132 points and the tile 148; without a code the tile is 112.
    const double side = qr ? qr->width() / 2.0 : 96.0;
    const double tile = side + 2 * tilePadding;
    const double right = width() - trailing - phoneWidth - rowGap;
    return QRectF(right - tile, (height - tile) / 2, tile, tile);
}

// The background is made for one exact size. Dropping it here lets the next paint build it anew,
// or take it from the shared copy if that fits.
void QVGetIPhoneBanner::resizeEvent(QResizeEvent*)
{
    m_background = QImage();
}

void QVGetIPhoneBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0, 0, width(), height);
    painter.setClipPath(KitPaint::rounded(card, 18));

    // The background: the blurred photograph, else a dark green-grey, darkened towards the text.
    if (m_background.isNull())
        m_background = blurredCard(m_photo, size(), devicePixelRatioF());
    painter.drawImage(card, m_background);
    // The black veil goes from an alpha of 168 at the left, behind the white text, to 76 at the
    // right, where the phone stands.
    QLinearGradient darken(card.topLeft(), card.topRight());
    darken.setColorAt(0, QColor(0, 0, 0, int(0.66 * 255)));
    darken.setColorAt(1, QColor(0, 0, 0, int(0.30 * 255)));
    painter.fillRect(card, darken);

    // The phone, cut by the card's bottom edge.
    const double phoneLeft = width() - trailing - phoneWidth;
    painter.save();
    painter.translate(phoneLeft, phoneTop);
    QViPhoneMockup::paint(painter, phoneWidth);
    painter.restore();

    // The QR tile: the code at two pixels per point, never smoothed.
    const QRectF tile = qrTileRect();
    const QPainterPath tilePath = KitPaint::rounded(tile, 12);
    KitPaint::shadow(painter, tilePath, QColor(0, 0, 0, 64), 10, QPointF(0, 4));
    painter.fillPath(tilePath, Qt::white);
    // The code image carries no margin of its own, so the tile's white padding provides it.
    // Without a code the tile stays blank and the layout is unchanged.
    if (const auto& qr = iPhoneQRImage()) {
        painter.save();
        // Smoothing would blend neighbouring modules into grey and make the code harder to scan.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(tile.adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding), *qr);
        painter.restore();
    }

    // The texts, wrapping, never cut.
    const double room = std::min(textWidth, tile.left() - rowGap - leading);
    const QString title = titleText();
    const QString instruction = instructionText();
    const QFont body = KitPaint::systemFont(14);
    // The height of 1000 is only a generous limit for measuring; the result is the height the
    // wrapped text really takes. Drawing must use the same width, font and wrapping, or the lines
    // would not fit these boxes.
    const QRectF titleBox = QFontMetricsF(titleFont()).boundingRect(QRectF(0, 0, room, 1000), Qt::TextWordWrap, title);
    const QRectF bodyBox = QFontMetricsF(body).boundingRect(QRectF(0, 0, room, 1000), Qt::TextWordWrap, instruction);
    // Title, a gap of 10 and instruction are centred vertically as one block, whatever number of
    // lines the language needs.
    double y = (height - titleBox.height() - 10 - bodyBox.height()) / 2;
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(leading, y, room, titleBox.height()), Qt::TextWordWrap | Qt::AlignLeft, title);
    y += titleBox.height() + 10;
    painter.setFont(body);
    painter.setPen(QColor(255, 255, 255, int(0.84 * 255)));
    painter.drawText(QRectF(leading, y, room, bodyBox.height()), Qt::TextWordWrap | Qt::AlignLeft, instruction);
}
