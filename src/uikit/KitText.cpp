#include "uikit/KitText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QStringView>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// A painted text is heard as a screen reader hears a label: its words are its name.
class KitAccessibleText final : public QAccessibleWidget {
public:
    explicit KitAccessibleText(KitText* text)
        : QAccessibleWidget(text, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(kind);
        const auto* own = static_cast<const KitText*>(widget());
        return own->emphasisedTail().isEmpty() ? own->text() : own->text() + QLatin1Char(' ') + own->emphasisedTail();
    }
};

QAccessibleInterface* kitTextFactory(const QString&, QObject* object)
{
    if (auto* text = qobject_cast<KitText*>(object))
        return new KitAccessibleText(text);
    return nullptr;
}

// Tells a screen reader that the words it heard have changed.
void announceName(KitText* text)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent changed(text, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace

KitText::KitText(const QString& text, const QFont& font, Ink ink, bool wraps, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_ink(std::move(ink))
    , m_wraps(wraps)
{
    static const bool installed = [] {
        QAccessible::installFactory(kitTextFactory);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
}

KitText::~KitText() = default;

void KitText::forgetLayout()
{
    m_lines = Lines();
    m_heightsForWidth.clear();
}

void KitText::changeEvent(QEvent* event)
{
    // Lines laid out for one direction start from the other side in the other.
    if (event->type() == QEvent::LayoutDirectionChange)
        forgetLayout();
    QWidget::changeEvent(event);
}

void KitText::setText(const QString& text)
{
    m_text = text;
    m_inkRoom.reset();
    forgetLayout();
    updateGeometry();
    update();
    announceName(this);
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
    forgetLayout();
    updateGeometry();
}

void KitText::setEmphasisedTail(const QString& tail)
{
    m_tail = tail;
    forgetLayout();
    updateGeometry();
    update();
    announceName(this);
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
        return QSize(360, heightAt(360, false));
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

// Texts longer than this measure their ink on a sample of their words.
constexpr qsizetype kWholeInkLength = 4000;

// What a long text's ink is measured on: each of its words once, in the order they first come, between the
// text's own leading and trailing blanks and with its last word last. Letters are shaped within their words, so a
// glyph's reach above and below the line is the same in the sample, and the words at the line's ends are the
// text's own; laying 18,000 words out on one line to measure them took a third of a second.
QString inkSample(const QString& text)
{
    if (text.size() <= kWholeInkLength)
        return text;
    const QStringView all(text);
    qsizetype first = 0;
    while (first < all.size() && all[first].isSpace())
        ++first;
    qsizetype end = all.size();
    while (end > first && all[end - 1].isSpace())
        --end;
    qsizetype lastStart = end;
    while (lastStart > first && !all[lastStart - 1].isSpace())
        --lastStart;
    QSet<QStringView> seen;
    QString sample = all.first(first).toString();
    for (qsizetype at = first; at < end;) {
        qsizetype after = at;
        while (after < end && !all[after].isSpace())
            ++after;
        const QStringView word = all.sliced(at, after - at);
        if (!seen.contains(word)) {
            seen.insert(word);
            sample += word;
            sample += QLatin1Char(' ');
        }
        at = after;
        while (at < end && all[at].isSpace())
            ++at;
    }
    sample += all.sliced(lastStart);
    return sample;
}

// The text as drawText lays it out: line feeds break the line, carriage returns and tabs are blanks.
QString asDrawn(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\n'))
            c = QChar::LineSeparator;
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return text;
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
    const QString measured = inkSample(m_text);
    QTextLayout layout(measured, m_font);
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
        const double advance = QFontMetricsF(m_font).horizontalAdvance(measured);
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
    if (!m_wraps)
        return sizeHint();
    // A long text never stands in a column that narrow, and laying it out one word a line took longer than the
    // rest of its sheet: its height at the hint's width instead.
    if (m_tail.isEmpty() && m_text.size() > kWholeInkLength)
        return QSize(40, heightAt(360, false));
    return QSize(40, heightAt(40, false));
}

int KitText::heightForWidth(int width) const
{
    return heightAt(width, true);
}

int KitText::heightAt(int width, bool given) const
{
    if (!m_wraps || m_text.isEmpty())
        return singleLineHeight();
    // Layouts ask again and again for the same widths; a long transcript takes a while to lay out.
    const int key = width * 2 + (wrapsFromTheRight() ? 1 : 0);
    for (const auto& [known, height] : m_heightsForWidth)
        if (known == key)
            return height;
    const int height = wrappedHeight(width, given);
    if (m_heightsForWidth.size() == 4)
        m_heightsForWidth.erase(m_heightsForWidth.begin());
    m_heightsForWidth.emplace_back(key, height);
    return height;
}

bool KitText::keeps(const Lines& lines, int boxWidth) const
{
    return lines.layout && lines.width == boxWidth && lines.fromTheRight == wrapsFromTheRight()
        && lines.direction == layoutDirection();
}

const KitText::Lines& KitText::linesAt(int boxWidth) const
{
    if (!keeps(m_lines, boxWidth))
        m_lines = layOut(boxWidth);
    return m_lines;
}

KitText::Lines KitText::layOut(int boxWidth) const
{
    const bool fromTheRight = wrapsFromTheRight();
    Lines lines;
    lines.width = boxWidth;
    lines.fromTheRight = fromTheRight;
    lines.direction = layoutDirection();
    if (fromTheRight) {
        lines.layout = std::make_unique<QTextLayout>(m_text, m_font);
        lines.layout->setCacheEnabled(true);
        lines.height = layOutLines(*lines.layout, wrapWidth(boxWidth));
    } else {
        // As drawText stacks a wrapped text's lines, so the text looks as it did when drawText painted it whole:
        // in the direction of its own first letters, each line at the whole pixel under the one before and its
        // leading.
        lines.layout = std::make_unique<QTextLayout>(asDrawn(m_text), m_font);
        lines.layout->setCacheEnabled(true);
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WordWrap);
        option.setTextDirection(Qt::LayoutDirectionAuto);
        lines.layout->setTextOption(option);
        const double leading = QFontMetricsF(m_font).leading();
        double height = -leading;
        lines.layout->beginLayout();
        for (QTextLine line = lines.layout->createLine(); line.isValid(); line = lines.layout->createLine()) {
            line.setLineWidth(std::max(0, boxWidth));
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
        }
        lines.layout->endLayout();
        lines.height = height;
    }
    return lines;
}

bool KitText::breaksWithin(const Lines& lines, const QString& text)
{
    for (int i = 0; i + 1 < lines.layout->lineCount(); ++i) {
        const QTextLine line = lines.layout->lineAt(i);
        const qsizetype last = line.textStart() + line.textLength() - 1;
        if (last < 0 || last >= text.size())
            return true;
        const QChar end = text.at(last);
        if (end != QLatin1Char('\n') && end != QChar::LineSeparator)
            return true;
    }
    return false;
}

int KitText::wrappedHeight(int width, bool given) const
{
    if (!m_tail.isEmpty()) {
        QTextDocument document;
        document.setDefaultFont(m_font);
        document.setDocumentMargin(0);
        document.setHtml(html(QVTheme(ColorScheme::light)));
        document.setTextWidth(width);
        return int(std::ceil(document.size().height()));
    }
    const QMarginsF room = verticalInkRoom();
    double height = 0;
    if (keeps(m_lines, width)) {
        height = m_lines.height;
    } else {
        // Kept for painting: the width a layout asks for is the one it gives, a hint's width is not.
        Lines lines = layOut(width);
        height = lines.height;
        if (given)
            m_lines = std::move(lines);
    }
    return int(std::ceil(height + room.top() + room.bottom()));
}

void KitText::paintEvent(QPaintEvent* event)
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
    // A wrapped text whose lines break within it does not fit on one line: a long one is not measured whole.
    const bool wrapsWithin = m_wraps && breaksWithin(linesAt(int(box.width())), m_text);
    const auto fits = [&] {
        const double advance = QFontMetricsF(m_font).horizontalAdvance(m_text);
        return advance <= box.width() && advance + inkOverhang().left() + inkOverhang().right() <= box.width();
    };
    const bool oneLine = !wrapsWithin && fits();
    if (!oneLine && wrapsFromTheRight()) {
        drawLinesFromTheRight(painter, box, event->rect());
        return;
    }
    // drawText puts a right-to-left text's lines at the right edge by a measure of their blanks it keeps to itself.
    const bool ownLines = !(m_alignment & Qt::AlignJustify) && !((m_alignment & Qt::AlignRight) && m_text.isRightToLeft());
    if (!oneLine && m_wraps && ownLines) {
        drawLines(painter, box, event->rect());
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

namespace {

// Whether a line drawn at this top may put ink in the exposed rectangle: its letters may reach a line's height
// past its own box.
bool mayShow(const QTextLine& line, double top, const QRect& exposed)
{
    const double reach = line.height();
    return top + line.y() + line.height() + reach >= exposed.top() && top + line.y() - reach <= exposed.bottom() + 1;
}

} // namespace

void KitText::drawLines(QPainter& painter, const QRectF& box, const QRect& exposed) const
{
    const Lines& lines = linesAt(int(box.width()));
    const double top = box.top() + (box.height() - lines.height) / 2;
    // The side as given: drawText's painter takes each text's own direction, which mirrors no side.
    const Qt::Alignment side = m_alignment;
    for (int i = 0; i < lines.layout->lineCount(); ++i) {
        const QTextLine line = lines.layout->lineAt(i);
        if (!mayShow(line, top, exposed))
            continue;
        double x = 0;
        if (side & Qt::AlignRight)
            x = box.width() - line.horizontalAdvance();
        else if (side & Qt::AlignHCenter)
            x = (box.width() - line.horizontalAdvance()) / 2;
        line.draw(&painter, QPointF(box.x() + x, top));
    }
}

void KitText::drawLinesFromTheRight(QPainter& painter, const QRectF& box, const QRect& exposed) const
{
    // Qt's right alignment counts a right-to-left line's trailing space on its visible side and pushes its last
    // letter out of the box: each line is placed by where its letters' ink ends instead.
    const Lines& lines = linesAt(int(box.width()));
    const QTextLayout& layout = *lines.layout;
    const double top = box.top() + std::max(0.0, (box.height() - lines.height) / 2);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (!mayShow(line, top, exposed))
            continue;
        const QRectF ink = lineInk(line);
        const double right = ink.isEmpty() ? line.x() + line.naturalTextWidth() : ink.right();
        line.draw(&painter, QPointF(std::floor(box.right() - right), top));
    }
}
