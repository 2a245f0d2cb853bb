/*
 * Paints the plate, the bars and the label from the values its setters store. While the ticker
 * runs, each tick asks for a repaint, and paintEvent works out the frame from the time since the
 * start, the phase and the microphone level. contentSize and paintEvent share one cached font and
 * one label text, so the owner sets line height, font, phase and words before asking for the size.
 */
#include "overlay/caret/CaretIndicatorView.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/caret/CaretFontResolver.h"
#include "overlay/caret/CaretIndicatorLook.h"
#include "platform/UserDefaults.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

CaretIndicatorView::CaretIndicatorView(
    QWidget* parent, const UserDefaults& defaults, Clock& clock, Scheduler& scheduler)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_startedAt(clock.now())
    , m_ticker(clock, scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(140, 22);
}

void CaretIndicatorView::setLineHeight(double lineHeight)
{
    if (lineHeight == m_lineHeight)
        return;
    m_lineHeight = lineHeight;
    // The font depends on the line height through the scale, so the cached one is dropped and
    // textFont builds it again at the next use.
    m_resolvedFont.reset();
    update();
}

void CaretIndicatorView::setFontChoice(const std::optional<CaretFontChoice>& choice)
{
    if (choice == m_fontChoice)
        return;
    m_fontChoice = choice;
    m_resolvedFont.reset();
    update();
}

void CaretIndicatorView::setWords(std::optional<int> words)
{
    m_words = words;
    update();
}

void CaretIndicatorView::setBarsOnly(bool barsOnly)
{
    m_barsOnly = barsOnly;
    update();
}

QFont CaretIndicatorView::textFont()
{
    if (!m_resolvedFont)
        m_resolvedFont = CaretFontResolver::makeIndicatorFont(m_fontChoice, CaretIndicatorLook::scale(m_lineHeight));
    return *m_resolvedFont;
}

QString CaretIndicatorView::labelText() const
{
    const bool listening = m_phase == CaretIndicatorPhase::listening;
    const QString label = listening ? translate(QStringLiteral("Ascolto…"), QStringLiteral("Listening…"))
                                    : translate(QStringLiteral("Scrivo…"), QStringLiteral("Writing…"));
    // The count is withheld while listening, even if m_words still holds one.
    return labelWithWordCount(label, listening ? std::nullopt : m_words);
}

QSize CaretIndicatorView::contentSize()
{
    // Measured without the negative letter spacing that paintEvent adds, so the drawn text is
    // slightly narrower than the room kept for it.
    const double labelWidth = m_barsOnly ? 0 : QFontMetricsF(textFont()).horizontalAdvance(labelText());
    return CaretIndicatorLook::contentSize(m_lineHeight, labelWidth, m_barsOnly).toSize();
}

void CaretIndicatorView::startTimer()
{
    // The ticker's value is not needed, as paintEvent takes the time from the clock; the extra
    // update asks for a first frame without waiting for a tick.
    m_ticker.start([this](double) { update(); });
    update();
}

void CaretIndicatorView::stopTimer()
{
    m_ticker.stop();
    // The next recording then starts with resting bars instead of falling from the last level.
    m_level = 0;
}

void CaretIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = double(m_startedAt.msecsTo(m_clock.now())) / 1000.0;
    double level = 0;
    if (m_phase == CaretIndicatorPhase::listening) {
        // Smoothing moves on one step per paint; without a provider the level sinks towards 0.
        m_level = CaretIndicatorLook::smoothLevel(m_level, m_levelProvider ? double(m_levelProvider()) : 0.0);
        level = m_level;
    }
    // Read at each paint, so a changed colour shows with the next frame.
    const QString hex = readSetting(m_defaults, SettingsKeys::restingBarColor);
    const QColor ink = OverlayHelpers::contrastInkColor(hex);
    // A plate under the bars and the label, dark under a light ink and light under a dark one: on a
    // composited desktop the panel is see-through and the ink alone would vanish on a text field of its
    // own shade (white on white).
    QColor plate = ink.lightnessF() > 0.5 ? QColor(0x1B, 0x1C, 0x1E) : QColor(0xFB, 0xFA, 0xF7);
    plate.setAlphaF(0.9f);
    const double radius = CaretIndicatorLook::plateRadius(height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setBrush(ink);
    for (const QRectF& bar : CaretIndicatorLook::bars(size(), m_lineHeight, t, m_phase, level)) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(bar, bar.width() / 2, bar.width() / 2);
        painter.drawPath(path);
    }
    if (m_barsOnly)
        return;
    // The spacing goes on a copy, which leaves the cached font as contentSize measures it.
    QFont font = textFont();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.025 * OverlayFonts::pixels(font));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double x = CaretIndicatorLook::labelX(m_lineHeight);
    // Vertically centred: half the text's height below the middle (y downward here).
    const double baseline = height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2;
    QColor text = ink;
    text.setAlphaF(0.92f);
    painter.setPen(text);
    painter.drawText(QPointF(x, baseline), labelText());
}
