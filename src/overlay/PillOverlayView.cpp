/*
 * Owns the state of one dictation pill and repaints it from a frame ticker. Setters only store a
 * value and ask for a repaint; paintEvent calls nextFrame, which gathers level, times and ink into
 * an input for PillLook, and then paints the result. The smoothed level lives here and advances
 * with each nextFrame call.
 */
#include "overlay/PillOverlayView.h"

#include "core/SettingsKeys.h"

#include "overlay/OverlayHelpers.h"
#include "overlay/OverlayPaint.h"
#include "platform/UserDefaults.h"

#include <QPainter>

PillOverlayView::PillOverlayView(
    const UserDefaults& defaults, QSizeF pillSize, int rotation, Clock& clock, Scheduler& scheduler)
    : m_defaults(defaults)
    , m_clock(clock)
    , m_pillSize(pillSize)
    , m_rotation(rotation)
    , m_ticker(clock, scheduler, [this](std::chrono::milliseconds) { update(); })
    , m_t0(clock.now())
    , m_thinkingStart(clock.now())
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The widget takes the stood-up size, while m_pillSize stays horizontal because the look is
    // always computed lying down.
    const QSizeF widget = rotation == 0 ? pillSize : pillSize.transposed();
    setFixedSize(widget.toSize());
}

// Clears what the last dictation left, including its cross, and restarts the waveform clock. The
// thinking phase and words are kept, so the caller has to reset those through their setters.
void PillOverlayView::start()
{
    m_busy = false;
    m_failed = false;
    m_t0 = m_clock.now();
    m_lvl = 0;
    m_ticker.start();
}

// The failed flag and the smoothed level survive, so a cross can stay visible after the ticker has
// stopped.
void PillOverlayView::stop()
{
    m_ticker.stop();
    m_busy = false;
}

// start must come from the same time base as m_clock, because phaseSeconds is the difference
// between the two.
void PillOverlayView::setThinking(std::optional<CaretIndicatorPhase> phase, const QDateTime& start)
{
    m_thinkingPhase = phase;
    m_thinkingStart = start;
    update();
}

void PillOverlayView::setThinkingWords(std::optional<int> words)
{
    m_thinkingWords = words;
    update();
}

void PillOverlayView::setBusy(bool busy)
{
    m_busy = busy;
    update();
}

void PillOverlayView::setFailed(bool failed)
{
    m_failed = failed;
    update();
}

PillLook::Render PillOverlayView::nextFrame()
{
    // Without a provider the level counts as 0 and the bars sink to rest.
    const double level = m_levelProvider ? double(m_levelProvider()) : 0.0;
    m_lvl = PillLook::smoothLevel(m_lvl, level);
    const QDateTime now = m_clock.now();
    PillLook::Input input;
    input.size = m_pillSize;
    input.level = m_lvl;
    input.busy = m_busy;
    input.failed = m_failed;
    input.phase = m_thinkingPhase;
    input.words = m_thinkingWords;
    input.waveSeconds = double(m_t0.msecsTo(now)) / 1000.0;
    input.phaseSeconds = double(m_thinkingStart.msecsTo(now)) / 1000.0;
    // Read anew on every frame, so a changed bar colour shows at the next repaint.
    input.ink = OverlayHelpers::contrastInkColor(readSetting(m_defaults, SettingsKeys::restingBarColor));
    return PillLook::describe(input);
}

void PillOverlayView::paintEvent(QPaintEvent*)
{
    const PillLook::Render render = nextFrame();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_rotation != 0) {
        // Stand the horizontal pill up about the widget's centre.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_rotation);
        // The last translation acts first on the drawn points: it moves the horizontal pill's
        // centre to the origin, where the rotation turns it before it lands on the widget's
        // centre.
        painter.translate(-m_pillSize.width() / 2, -m_pillSize.height() / 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(render.fill);
    painter.drawRoundedRect(render.capsule, render.capsuleRadius, render.capsuleRadius);
    OverlayPaint::fillBars(painter, render.bars, render.ink);
    OverlayPaint::drawText(painter, render.text, render.font, render.textRect, render.textColor);
    OverlayPaint::strokeLines(painter, render.mark, render.markColor, render.markWidth);
}
