#include "uikit/KitText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

KitText::KitText(const QString& text, const QFont& font, Ink ink, bool wraps, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_ink(std::move(ink))
    , m_wraps(wraps)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
}

void KitText::setText(const QString& text)
{
    m_text = text;
    m_wrappedInkRoom.reset();
    updateGeometry();
    update();
}

void KitText::setInk(Ink ink)
{
    m_ink = std::move(ink);
    update();
}

void KitText::setLetterSpacing(double points)
{
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, points);
    m_wrappedInkRoom.reset();
    updateGeometry();
}

void KitText::setEmphasisedTail(const QString& tail)
{
    m_tail = tail;
    updateGeometry();
    update();
}

QString KitText::html(const QVTheme& theme) const
{
    auto css = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
    };
    return QStringLiteral("<span style=\"color:%1\">%2</span> <span style=\"color:%3;font-weight:600\">%4</span>")
        .arg(css(m_ink(theme)), m_text.toHtmlEscaped(), css(theme.text()), m_tail.toHtmlEscaped());
}

int KitText::textFlags() const
{
    return int(m_alignment) | Qt::AlignVCenter | (m_wraps ? Qt::TextWordWrap : Qt::TextSingleLine);
}

void KitText::setHorizontalAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QSize KitText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    if (m_wraps)
        return QSize(360, heightForWidth(360));
    const QMarginsF overhang = inkOverhang();
    return QSize(
        int(std::ceil(metrics.horizontalAdvance(m_text) + overhang.left() + overhang.right())) + 1, singleLineHeight());
}

QMarginsF KitText::inkOverhang() const
{
    // A glyph may reach past the line's advance: an Arabic-script word's last letter sweeps out on its left.
    // The outline is laid out as it is drawn, in visual order, so that side is known.
    QPainterPath outline;
    outline.addText(0, 0, m_font, m_text);
    const QRectF ink = outline.boundingRect();
    if (ink.isEmpty())
        return {};
    const double advance = QFontMetricsF(m_font).horizontalAdvance(m_text);
    return { std::max(0.0, -ink.left()), 0, std::max(0.0, ink.right() - advance), 0 };
}

QMarginsF KitText::wrappedInkRoom() const
{
    if (m_wrappedInkRoom)
        return *m_wrappedInkRoom;
    // The letters against the line they lay out in, whose ascent and descent are those of the fonts it uses: a
    // fallback script's letters may still reach past them (Arabic's reach below). A line's ends need none: the
    // line breaker counts the last glyph's overhang in the width.
    QPainterPath outline;
    outline.addText(0, 0, m_font, m_text);
    const QRectF ink = outline.boundingRect();
    QTextLayout layout(m_text, m_font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QMarginsF room;
    if (!ink.isEmpty() && line.isValid()) {
        room.setTop(std::max(0.0, -ink.top() - line.ascent()));
        room.setBottom(std::max(0.0, ink.bottom() - line.descent()));
    }
    m_wrappedInkRoom = room;
    return room;
}

int KitText::singleLineHeight() const
{
    // A script the font lacks is drawn in a fallback font whose line may be taller (Devanagari is): the line
    // the text lays out in, not only the font's own.
    const QFontMetricsF metrics(m_font);
    const double laidOut
        = m_text.isEmpty() ? 0 : metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), textFlags(), m_text).height();
    return int(std::ceil(std::max(metrics.height(), laidOut)));
}

QSize KitText::minimumSizeHint() const
{
    return m_wraps ? QSize(40, heightForWidth(40)) : sizeHint();
}

int KitText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(m_font);
    if (!m_wraps || m_text.isEmpty())
        return singleLineHeight();
    if (!m_tail.isEmpty()) {
        QTextDocument document;
        document.setDefaultFont(m_font);
        document.setDocumentMargin(0);
        document.setHtml(html(QVTheme(ColorScheme::light)));
        document.setTextWidth(width);
        return int(std::ceil(document.size().height()));
    }
    const QMarginsF room = wrappedInkRoom();
    return int(std::ceil(
        metrics.boundingRect(QRectF(0, 0, width, 1e6), textFlags(), m_text).height() + room.top() + room.bottom()));
}

void KitText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!m_tail.isEmpty()) {
        QTextDocument document;
        document.setDefaultFont(m_font);
        document.setDocumentMargin(0);
        document.setHtml(html(QVTheme(QVTheme::schemeOf(this))));
        document.setTextWidth(width());
        document.drawContents(&painter);
        return;
    }
    painter.setFont(m_font);
    painter.setPen(m_ink(QVTheme(QVTheme::schemeOf(this))));
    // Ink reaching past the lines' box stays in the widget but not in the text's own box: the box does not clip
    // it.
    const QMarginsF room = m_wraps ? wrappedInkRoom() : inkOverhang();
    painter.drawText(QRectF(rect()).marginsRemoved(room), textFlags() | int(Qt::TextDontClip), m_text);
}
