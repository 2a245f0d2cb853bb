/*
 * Lays out and paints chat messages, each a coloured name chip with moving bars beside or above
 * its text, and plays a list of them as a looping conversation. The static layout() is the common
 * source of geometry for measuring and painting. A single message leaves its text to a child
 * label, while a conversation draws chip and text through the static paint(). HeroReveal turns
 * elapsed time into which lines are shown and for how long; the conversation adds springs for
 * their opacity and offset.
 */
#include "uikit/QVHeroMessage.h"

#include "core/L10nState.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double chipPadX = 10, chipPadY = 4, chipInner = 5, sideGap = 12, stackGap = 6, chipLift = 2;
constexpr double bubbleGap = 14, drop = 10;
const QColor chipInk(20, 21, 22);

QFont chipFont()
{
    QFont font = KitPaint::systemFont(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.11);
    return font;
}

QColor fromHex(quint32 rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// Height of the text wrapped at the given width. The 100000 is just more height than a message
// needs, and a width of zero or less is measured as 1.
double textHeight(const QString& text, double size, double width)
{
    return std::ceil(QFontMetricsF(QVHeroMessage::messageFont(size))
                         .boundingRect(QRectF(0, 0, std::max(width, 1.0), 100000), Qt::TextWordWrap, text)
                         .height());
}
} // namespace

QColor QVChatVoice::color(bool dark) const
{
    return fromHex(dark ? bgDark : bgLight);
}

const QList<QVSpeaker>& allSpeakers()
{
    static const QList<QVSpeaker> all { QVSpeaker::kip, QVSpeaker::mireva, QVSpeaker::ondine, QVSpeaker::korvin };
    return all;
}

QVChatVoice voice(QVSpeaker speaker)
{
    switch (speaker) {
    case QVSpeaker::kip:
        return { QStringLiteral("Kip"), 0xE5484D, 0xF0595E };
    case QVSpeaker::mireva:
        return { QStringLiteral("Mireva"), 0xF1DBFC, 0xE8CDF8 };
    case QVSpeaker::ondine:
        return { QStringLiteral("Ondine"), 0xF2EFA2, 0xEDE99B };
    case QVSpeaker::korvin:
        return { QStringLiteral("Korvin"), 0x7FA8CC, 0x8FC6E6 };
    }
    return {};
}

namespace QVSpeakingBars {

// Height factor of a bar, from 0.3 to 1. Every bar starts 0.12 s after the one before, which makes
// a wave. phase runs from 0 to 2 over a round trip, x folds it into 0 to 1 and back, and the
// easing softens both ends. Bar 0 reaches 1 at t = 0.525 and is back at 0.65 at t = 0.7875.
double barScale(int bar, double t)
{
    // Short from the start, tall after one stroke, and back: a 1.05 s round trip.
    const double local = t - 0.12 * bar;
    if (local <= 0)
        return 0.3;
    const double stroke = 0.525;
    const double phase = std::fmod(local, 2 * stroke) / stroke;
    const double x = phase <= 1 ? phase : 2 - phase;
    const double eased = x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2;
    return 0.3 + 0.7 * eased;
}

void paint(QPainter& painter, const QPointF& bottomLeft, const QColor& color, double t)
{
    QColor fill = color;
    fill.setAlphaF(0.75f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    for (int i = 0; i < 3; ++i) {
        const double h = height * barScale(i, t);
        // The bars stand on bottomLeft and grow upwards, one every 3 units, 1.6 wide with gaps of
        // 1.4.
        painter.drawRoundedRect(QRectF(bottomLeft.x() + i * (1.6 + 1.4), bottomLeft.y() - h, 1.6, h), 0.8, 0.8);
    }
}

} // namespace QVSpeakingBars

QFont QVHeroMessage::messageFont(double size)
{
    QFont font = displayTitleFont(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.02 * size);
    return font;
}

QSizeF QVHeroMessage::chipSize(const QVChatVoice& v)
{
    const QFontMetricsF metrics(chipFont());
    return QSizeF(chipPadX * 2 + QVSpeakingBars::width + chipInner + metrics.horizontalAdvance(v.name),
        chipPadY * 2 + std::max(QVSpeakingBars::height, metrics.height()));
}

// chipWidth is the width of a column in which the chip is right-aligned, so messages given the
// same value start their text at the same x. With a column of 94, a chip 60 wide begins at 34 and
// the text at 106. Without a value the column is as wide as the chip; the stacked form ignores it
// and puts the text below the chip.
QVHeroMessage::Layout QVHeroMessage::layout(
    const QVChatVoice& v, const QString& text, std::optional<double> chipWidth, double size, bool stacked, double width)
{
    Layout l;
    const QSizeF chip = chipSize(v);
    if (stacked) {
        l.chip = QRectF(QPointF(0, 0), chip);
        l.text = QRectF(0, chip.height() + stackGap, width, textHeight(text, size, width));
        l.height = l.text.bottom();
        return l;
    }
    const double column = chipWidth.value_or(chip.width());
    const double textLeft = column + sideGap;
    const double textWidth = std::max(width - textLeft, 1.0);
    const QFontMetricsF message(messageFont(size));
    const QFontMetricsF name(chipFont());
    // First baselines aligned; then the chip is lifted 2 points.
    const double chipBaseline = chipPadY + (chip.height() - 2 * chipPadY + name.ascent() - name.descent()) / 2;
    // The larger of the two, so that before the lift neither the chip nor the text starts above 0.
    const double baseline = std::max(message.ascent(), chipBaseline);
    l.chip = QRectF(column - chip.width(), baseline - chipBaseline - chipLift, chip.width(), chip.height());
    l.text = QRectF(textLeft, baseline - message.ascent(), textWidth, textHeight(text, size, textWidth));
    l.height = std::max(l.text.bottom(), l.chip.bottom());
    // When the chip's baseline decided, the lift leaves its top at -2; moving both down by 2 keeps
    // their offset and brings the chip back inside.
    if (l.chip.top() < 0) {
        const double shift = -l.chip.top();
        l.chip.translate(0, shift);
        l.text.translate(0, shift);
        l.height += shift;
    }
    return l;
}

namespace {
void paintChip(QPainter& painter, const QVChatVoice& v, const QRectF& chip, bool dark, double t)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(v.color(dark));
    painter.drawPath(KitPaint::capsule(chip));
    const QFontMetricsF name(chipFont());
    const double middle = chip.center().y();
    QVSpeakingBars::paint(painter, QPointF(chip.left() + chipPadX, middle + QVSpeakingBars::height / 2), chipInk, t);
    painter.setFont(chipFont());
    painter.setPen(chipInk);
    // This is the same baseline as chipBaseline in layout(); changing only one of them would move
    // the name off the message's first line.
    painter.drawText(QPointF(chip.left() + chipPadX + QVSpeakingBars::width + chipInner,
                         middle + (name.ascent() - name.descent()) / 2),
        v.name);
}
} // namespace

// Draws at the painter's origin, so callers translate first; save and restore leave their font,
// pen and brush as they were.
void QVHeroMessage::paint(QPainter& painter, const QVChatVoice& v, const QString& text, std::optional<double> chipWidth,
    const QColor& textColor, bool dark, double size, bool stacked, double width, double t)
{
    const Layout l = layout(v, text, chipWidth, size, stacked, width);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintChip(painter, v, l.chip, dark, t);
    painter.setFont(messageFont(size));
    painter.setPen(textColor);
    painter.drawText(l.text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

QVHeroMessage::QVHeroMessage(const QVChatVoice& v, const QString& text, std::optional<double> chipWidth,
    std::optional<QColor> textColor, bool selectable, double size, bool stacked, QWidget* parent, Clock& clock,
    Scheduler& scheduler)
    : QWidget(parent)
    , m_voice(v)
    , m_text(text)
    , m_chipWidth(chipWidth)
    , m_textColor(textColor)
    , m_selectable(selectable)
    , m_size(size)
    , m_stacked(stacked)
    , m_shownAt(double(clock.uptime().count()) / 1000.0)
    , m_label(new QLabel(text, this))
    , m_ticker(new Showcase::VisibleTicker(this, clock, scheduler, [this] { update(); }))
{
    m_label->setWordWrap(true);
    m_label->setFont(messageFont(size));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As plain text the label shows the very string that layout() measures, with no markup taken
    // out of it.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(
        selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::NoTextInteraction);
    // Any margin or indent would make the label wrap at less than the measured width, and the last
    // line could be cut off.
    m_label->setContentsMargins(0, 0, 0, 0);
    m_label->setIndent(0);
    m_label->setMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&L10nState::shared(), &L10nState::langChanged, this, qOverload<>(&QWidget::update));
}

QColor QVHeroMessage::currentTextColor() const
{
    return m_textColor.value_or(QVTheme(QVTheme::schemeOf(this)).text());
}

// The layout for this widget's direction. Right to left, both rectangles are mirrored across the
// width: in 420, a chip from 0 to 60 moves to 360 to 420.
QVHeroMessage::Layout QVHeroMessage::placed(int width) const
{
    Layout l = layout(m_voice, m_text, m_chipWidth, m_size, m_stacked, width);
    if (layoutDirection() == Qt::RightToLeft) {
        const auto mirrored
            = [width](const QRectF& r) { return QRectF(width - r.right(), r.y(), r.width(), r.height()); };
        l.chip = mirrored(l.chip);
        l.text = mirrored(l.text);
    }
    return l;
}

int QVHeroMessage::heightForWidth(int width) const
{
    return int(std::ceil(placed(width).height));
}

QSize QVHeroMessage::sizeHint() const
{
    return QSize(420, heightForWidth(420));
}

void QVHeroMessage::resizeEvent(QResizeEvent*)
{
    m_label->setGeometry(placed(width()).text.toAlignedRect());
}

void QVHeroMessage::paintEvent(QPaintEvent*)
{
    const bool dark = QVTheme::schemeOf(this) == ColorScheme::dark;
    // The message follows the scheme; the palette changes only when the colour does.
    const QColor ink = currentTextColor();
    if (m_label->palette().color(QPalette::WindowText) != ink) {
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, ink);
        palette.setColor(QPalette::Text, ink);
        m_label->setPalette(palette);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Subtracting the construction time starts the bars' motion near zero.
    paintChip(painter, m_voice, placed(width()).chip, dark, m_ticker->seconds() - m_shownAt);
}

namespace HeroReveal {

// One pace per line, 2.4 s of hold and 0.7 s for leaving: three lines at a pace of 1.5 take 4.5 +
// 3.1 = 7.6 s.
double cycleLength(int lineCount, double pace)
{
    return std::max(lineCount, 1) * pace + 3.1;
}

// The first line shows at once and another follows at each pace, up to the count. In the 7.6 s
// cycle above, 1.6 s gives two lines, and from 6.9 s on the result is 0.
int shownAt(double t, int lineCount, double pace)
{
    const int n = std::max(lineCount, 1);
    const double u = std::fmod(std::max(t, 0.0), cycleLength(lineCount, pace));
    if (u >= n * pace + 2.4)
        return 0;
    // With no pace all lines show together; returning here also avoids the division by zero below.
    if (pace <= 0)
        return n;
    return std::min(int(std::floor(u / pace)) + 1, n);
}

LineState lineState(int line, double t, int lineCount, double pace)
{
    const int n = std::max(lineCount, 1);
    const double length = cycleLength(lineCount, pace);
    const double u = std::fmod(std::max(t, 0.0), length);
    const double appears = line * pace;
    const double leaves = n * pace + 2.4;
    LineState s;
    s.shown = line < shownAt(t, lineCount, pace);
    if (s.shown)
        s.since = u - appears;
    else if (u >= leaves)
        s.since = u - leaves;
    else
        // Hidden since the previous cycle's end (or never shown yet in the first one).
        s.since = t >= length ? u + (length - leaves) : 1000;
    return s;
}

} // namespace HeroReveal

// A pace that is not finite and positive becomes 0, which shows all lines together. An empty list
// of names counts as none, so voiceOf can take the last name without a further check.
QVHeroConversation::QVHeroConversation(const QList<Line>& lines, double pace, int baseCount, double size,
    const std::optional<QStringList>& names, QWidget* parent, Clock& clock, Scheduler& scheduler)
    : QWidget(parent)
    , m_lines(lines)
    , m_pace(std::isfinite(pace) && pace > 0 ? pace : 0.0)
    , m_baseCount(baseCount)
    , m_size(size)
    , m_names(names && !names->isEmpty() ? names : std::nullopt)
    , m_start(double(clock.uptime().count()) / 1000.0)
    , m_ticker(new Showcase::VisibleTicker(this, clock, scheduler, [this] {
        // Lines gain and lose their place over time, so the wanted height can change from frame to
        // frame.
        updateGeometry();
        update();
    }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_ticker->setEnabled(!Showcase::uiShotsActive());
}

QVChatVoice QVHeroConversation::voiceOf(int line) const
{
    QVChatVoice v = voice(m_lines.value(line).speaker);
    if (m_names)
        v.name = m_names->at(std::min<qsizetype>(line, m_names->size() - 1));
    return v;
}

double QVHeroConversation::elapsed() const
{
    return m_ticker->seconds() - m_start;
}

int QVHeroConversation::shown() const
{
    if (Showcase::uiShotsActive())
        return int(m_lines.size());
    return HeroReveal::shownAt(elapsed(), int(m_lines.size()), m_pace);
}

std::pair<double, double> QVHeroConversation::appearance(int line) const
{
    // While uiShotsActive() holds, lines are fully opaque and in place; shown() counts them all
    // and the constructor turns the ticker off.
    if (Showcase::uiShotsActive())
        return { 1, 0 };
    const auto s = HeroReveal::lineState(line, elapsed(), int(m_lines.size()), m_pace);
    const double k
        = s.shown ? Showcase::springProgress(s.since, 0.46, 0.88) : Showcase::springProgress(s.since, 0.4, 0.9);
    // The spring runs towards 1 in both directions, so a leaving line takes its complement. The
    // clamp also bounds the offset: at opacity 0.25 the line sits 7.5 below its place.
    const double opacity = std::clamp(s.shown ? k : 1 - k, 0.0, 1.0);
    return { opacity, (1 - opacity) * drop };
}

// The first m_baseCount lines hold their place even while invisible, so the widget does not shrink
// below them.
bool QVHeroConversation::takesPlace(int line) const
{
    if (line < m_baseCount || line < shown())
        return true;
    // A line on its way out keeps its place while it fades.
    return appearance(line).first > 0.01;
}

QVHeroConversation::Placed QVHeroConversation::placedLines(double width) const
{
    Placed placed;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (!takesPlace(i))
            continue;
        // The gap goes only between placed lines; each pair holds the line's index and its top.
        if (!placed.lines.isEmpty())
            placed.height += bubbleGap;
        placed.lines << std::pair { i, placed.height };
        // The chip column of 94 and the width must match those passed to paint(), or the lines
        // would be drawn at other heights than measured.
        placed.height += QVHeroMessage::layout(voiceOf(i), m_lines[i].text, 94, m_size, false, width).height;
    }
    return placed;
}

int QVHeroConversation::heightForWidth(int width) const
{
    // The extra 10 is room for the last line while it is still offset downwards.
    return int(std::ceil(placedLines(width).height + drop));
}

QSize QVHeroConversation::sizeHint() const
{
    // The final height, so a layout does not jump as bubbles arrive.
    double y = 0;
    for (int i = 0; i < m_lines.size(); ++i)
        y += (i ? bubbleGap : 0) + QVHeroMessage::layout(voiceOf(i), m_lines[i].text, 94, m_size, false, 480).height;
    return QSize(480, int(std::ceil(y + drop)));
}

void QVHeroConversation::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    for (const auto& [i, y] : placedLines(width()).lines) {
        const auto [opacity, down] = appearance(i);
        // A line can hold its place and yet be invisible, as the base lines do between cycles.
        if (opacity <= 0.001)
            continue;
        painter.save();
        painter.setOpacity(opacity);
        painter.translate(0, y + down);
        QVHeroMessage::paint(
            painter, voiceOf(i), m_lines[i].text, 94, theme.text(), theme.isDark(), m_size, false, width(), elapsed());
        painter.restore();
    }
}
