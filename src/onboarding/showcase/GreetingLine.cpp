/*
 * Composes a greeting with an optional first name as styled runs of text, and paints it centred in
 * a rounded pill. Measuring and drawing apply the same kerning to the same fonts, so the size that
 * the pill asks for and centres by matches what is drawn.
 */
#include "onboarding/showcase/GreetingLine.h"

#include "core/Localization.h"
#include "overlay/OverlayHelpers.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
// Works on its own copy of the font, so a run's stored font stays without spacing and the kerning
// is not applied twice.
QFont withKerning(QFont font, double kerning)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    return font;
}
} // namespace

QString QVAttributedText::plainText() const
{
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

// Widths are added up unrounded and rounded up once at the end, so several runs do not gather
// rounding gaps. No runs give 0 × 0.
QSizeF QVAttributedText::size() const
{
    double width = 0, height = 0;
    for (const Run& run : runs) {
        const QFontMetricsF metrics(withKerning(run.font, run.kerning));
        width += metrics.horizontalAdvance(run.text);
        height = std::max(height, metrics.height());
    }
    return { std::ceil(width), std::ceil(height) };
}

void QVAttributedText::draw(QPainter& painter, const QPointF& topLeft) const
{
    // The largest ascent sets one baseline for the whole line, so runs of different sizes stand on
    // it together.
    double ascent = 0;
    for (const Run& run : runs)
        ascent = std::max(ascent, QFontMetricsF(withKerning(run.font, run.kerning)).ascent());
    double x = topLeft.x();
    for (const Run& run : runs) {
        const QFont font = withKerning(run.font, run.kerning);
        painter.setFont(font);
        painter.setPen(run.color);
        painter.drawText(QPointF(x, topLeft.y() + ascent), run.text);
        x += QFontMetricsF(font).horizontalAdvance(run.text);
    }
}

// Evening begins at 18:00; all earlier hours, those after midnight included, get the morning text.
// The hour is read as given, so the caller converts to local time first.
QString greetingText(const QDateTime& date)
{
    return date.time().hour() > 17 ? translate(QStringLiteral("Buonasera"), QStringLiteral("Good evening"))
                                   : translate(QStringLiteral("Buongiorno"), QStringLiteral("Good morning"));
}

QVAttributedText greetingAttributedText(const QString& firstName, double size, const QDateTime& now)
{
    // The serif display face at semibold, else the system serif.
    QFont font = displayTitleFont(size);
    font.setWeight(QFont::DemiBold);
    // Tightens in proportion to the size: 30 gives -0.6 between characters.
    const double kerning = -0.02 * size;
    QVAttributedText line;
    line.runs << QVAttributedText::Run { greetingText(now.toLocalTime()), font, QColor(251, 250, 247), kerning };
    // The space belongs to the name's run, so without a name the line has no trailing space to
    // push it off centre.
    if (!firstName.isEmpty()) {
        const QColor lilac = colorFromHex(QStringLiteral("#F1DBFC")).value_or(QColor::fromRgbF(0.945f, 0.859f, 0.988f));
        line.runs << QVAttributedText::Run { QLatin1Char(' ') + firstName, font, lilac, kerning };
    }
    return line;
}

QVGreetingBarView::QVGreetingBarView(const QVAttributedText& attr, QWidget* parent)
    : QWidget(parent)
    , m_attr(attr)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Half the height gives full round ends up to 36; taller pills keep 18.
double QVGreetingBarView::cornerRadius(double height)
{
    return std::min(height * 0.5, 18.0);
}

// Leaves 20 on each side and 7 above and below: text of 200 × 20 gives 240 × 36, as the minimum
// height outweighs 34.
QSize QVGreetingBarView::sizeHint() const
{
    const QSizeF text = m_attr.size();
    return QSize(int(std::ceil(text.width() + 40)), int(std::ceil(std::max(36.0, text.height() + 14))));
}

void QVGreetingBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(KitPaint::rounded(bounds, cornerRadius(bounds.height())), OverlayHelpers::pillFillColor());
    const QSizeF text = m_attr.size();
    m_attr.draw(painter, QPointF(bounds.center().x() - text.width() / 2, bounds.center().y() - text.height() / 2));
}
