#include "uikit/KitText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextOption>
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
    m_inkRoom.reset();
    m_heightForWidth.reset();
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
    m_inkRoom.reset();
    m_heightForWidth.reset();
    updateGeometry();
}

void KitText::setEmphasisedTail(const QString& tail)
{
    m_tail = tail;
    m_heightForWidth.reset();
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

namespace {

// Where a laid-out line's letters reach, from each glyph's own box in its font's metrics rather than from its
// advance (an outline of every glyph costs seconds on a long transcript).
QRectF lineInk(const QTextLine& line)
{
    QRectF ink;
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            ink |= font.boundingRect(glyphs[i]).translated(positions[i]);
    }
    return ink;
}

} // namespace

const KitText::InkRoom& KitText::inkRoom() const
{
    if (m_inkRoom)
        return *m_inkRoom;
    // The text on one line, laid out as it is drawn, in visual order from the left: a glyph may reach past the
    // line's advance (an Arabic-script word's last letter sweeps out on its left) and past the ascent and descent
    // of the fonts the line uses (a fallback script's letters, Arabic's below it). A wrapped text's lines' ends
    // need no room: the line breaker counts the last glyph's overhang in the width.
    InkRoom room;
    QTextLayout layout(m_text, m_font);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(m_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QRectF ink = line.isValid() ? lineInk(line) : QRectF();
    if (!ink.isEmpty()) {
        const double advance = QFontMetricsF(m_font).horizontalAdvance(m_text);
        room.overhang = { std::max(0.0, -ink.left()), 0, std::max(0.0, ink.right() - advance), 0 };
        room.vertical = { 0, std::max(0.0, line.y() - ink.top()), 0,
            std::max(0.0, ink.bottom() - (line.y() + line.ascent() + line.descent())) };
    }
    m_inkRoom = room;
    return *m_inkRoom;
}

QMarginsF KitText::inkOverhang() const
{
    return inkRoom().overhang;
}

QMarginsF KitText::verticalInkRoom() const
{
    return inkRoom().vertical;
}

int KitText::singleLineHeight() const
{
    // A script the font lacks is drawn in a fallback font whose line may be taller (Devanagari is): the line
    // the text lays out in, not only the font's own.
    const QFontMetricsF metrics(m_font);
    const double laidOut
        = m_text.isEmpty() ? 0 : metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), textFlags(), m_text).height();
    // Letters reaching past that line (Arabic's below it) keep their room, as in wrapped texts.
    const QMarginsF room = m_text.isEmpty() ? QMarginsF() : verticalInkRoom();
    return int(std::ceil(std::max(metrics.height(), laidOut) + room.top() + room.bottom()));
}

QSize KitText::minimumSizeHint() const
{
    return m_wraps ? QSize(40, heightForWidth(40)) : sizeHint();
}

int KitText::heightForWidth(int width) const
{
    if (!m_wraps || m_text.isEmpty())
        return singleLineHeight();
    // Layouts ask again and again for the same width; a long transcript takes a while to lay out.
    const int key = width * 2 + (wrapsFromTheRight() ? 1 : 0);
    if (m_heightForWidth && m_heightForWidth->first == key)
        return m_heightForWidth->second;
    const int height = wrappedHeight(width);
    m_heightForWidth = { key, height };
    return height;
}

int KitText::wrappedHeight(int width) const
{
    const QFontMetricsF metrics(m_font);
    if (!m_tail.isEmpty()) {
        QTextDocument document;
        document.setDefaultFont(m_font);
        document.setDocumentMargin(0);
        document.setHtml(html(QVTheme(ColorScheme::light)));
        document.setTextWidth(width);
        return int(std::ceil(document.size().height()));
    }
    const QMarginsF room = verticalInkRoom();
    if (wrapsFromTheRight()) {
        QTextLayout layout(m_text, m_font);
        return int(std::ceil(layOutLines(layout, wrapWidth(width)) + room.top() + room.bottom()));
    }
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
    const QMarginsF vertical = verticalInkRoom();
    const QMarginsF room = m_wraps ? vertical : inkOverhang() + QMarginsF(0, vertical.top(), 0, vertical.bottom());
    const QRectF box = QRectF(rect()).marginsRemoved(room);
    // A line starts at the view's leading side: the right one in a view that reads from the right.
    int flags = textFlags();
    const double advance = QFontMetricsF(m_font).horizontalAdvance(m_text);
    const bool oneLine = advance <= box.width()
        && advance + inkOverhang().left() + inkOverhang().right() <= box.width();
    if (!oneLine && wrapsFromTheRight()) {
        drawLinesFromTheRight(painter, box);
        return;
    }
    if (oneLine) {
        // The painter takes the words' own direction (so a full stop ends an Arabic line on its left) and is
        // given the side relative to it.
        const Qt::LayoutDirection words = m_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        painter.setLayoutDirection(words);
        Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), m_alignment) & ~Qt::AlignAbsolute;
        side = QStyle::visualAlignment(words, side) & ~Qt::AlignAbsolute;
        flags = (flags & ~int(Qt::AlignHorizontal_Mask)) | int(side);
    }
    painter.drawText(box, flags | int(Qt::TextDontClip), m_text);
}

bool KitText::wrapsFromTheRight() const
{
    return m_wraps && m_tail.isEmpty() && layoutDirection() == Qt::RightToLeft
        && (QStyle::visualAlignment(layoutDirection(), m_alignment) & Qt::AlignRight);
}

double KitText::wrapWidth(double boxWidth) const
{
    const QMarginsF overhang = inkOverhang();
    return std::max(1.0, boxWidth - overhang.left() - overhang.right());
}

double KitText::layOutLines(QTextLayout& layout, double width) const
{
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setFont(m_font);
    const double leading = QFontMetricsF(m_font).leading();
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + (line.lineNumber() > 0 ? leading : 0));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

void KitText::drawLinesFromTheRight(QPainter& painter, const QRectF& box) const
{
    // Qt's right alignment counts a right-to-left line's trailing space on its visible side and pushes its last
    // letter out of the box: each line is placed by where its letters' ink ends instead.
    QTextLayout layout(m_text, m_font);
    const double height = layOutLines(layout, wrapWidth(box.width()));
    const double top = box.top() + std::max(0.0, (box.height() - height) / 2);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QRectF ink = lineInk(line);
        const double right = ink.isEmpty() ? line.x() + line.naturalTextWidth() : ink.right();
        line.draw(&painter, QPointF(std::floor(box.right() - right), top));
    }
}
