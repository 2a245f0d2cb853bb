/*
 * Draws the agent-mode film as a function of time: frameAt turns a moment t into a plain
 * description of the canvas, and the view feeds that to the terminals, wings and card before
 * painting. A ticker beat advances m_clock, apply builds the frame and updates the parts, and the
 * paint event later paints what apply left in m_frame. The card's measured size runs in a circle,
 * from updateCard through m_cardSize back into frameAt, so apply computes the frame twice. With a
 * frozen time the ticker stands still and one apply sets the picture.
 */
#include "onboarding/showcase/AgenticDemoView.h"

#include "agent/hud/AgentHUDView.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/terminal/TerminalText.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "overlay/AnimationCurves.h"
#include "overlay/notch/NotchOverlayView.h"
#include "platform/KeyNames.h"
#include "uikit/KitPaint.h"
#include "uikit/ShowcaseTime.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
using Presentation = AgenticDemoFrame::Presentation;

constexpr double W = AgenticDemoScene::canvasWidth;
constexpr double H = AgenticDemoScene::canvasHeight;
constexpr double notchWidth = 185;
constexpr double alertWidth = 281;

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

struct Keyframe {
    double start;
    Presentation from;
    Presentation to;
};
// Must stay sorted by start: frameAt walks the whole table and keeps the last entry already begun.
// Each row starts from the shape the row before ended in, so the shapes join without a jump.
constexpr Keyframe keyframes[] = {
    { 3.0, Presentation::closed, Presentation::questionAlert },
    { 4.5, Presentation::questionAlert, Presentation::card },
    { 10.6, Presentation::card, Presentation::closed },
    { 11.9, Presentation::closed, Presentation::doneAlert },
};

bool isAlert(Presentation p)
{
    return p == Presentation::doneAlert || p == Presentation::questionAlert || p == Presentation::permissionAlert;
}

// Closed and card also map to question, so the result means something only for a presentation that
// isAlert accepts.
NotchAlert alertOf(Presentation p)
{
    switch (p) {
    case Presentation::doneAlert:
        return NotchAlert::done;
    case Presentation::permissionAlert:
        return NotchAlert::permission;
    default:
        return NotchAlert::question;
    }
}

// A frame centred on the canvas's top edge.
QRectF topCentred(double width, double height)
{
    // Rounding puts the left edge on a whole canvas unit: a width of 281 gives (1280 − 281) / 2 =
    // 499.5, so x is 500.
    return QRectF(std::round((W - width) / 2), 0, width, height);
}

// Stays at 1 until start, then falls in a straight line to 0 over length; multiplied onto a
// fade-in it makes a complete appearance.
double fadeOut(double t, double start, double length)
{
    return t >= start ? 1 - clamp01((t - start) / length) : 1.0;
}

// Half a sine wave over the 0.16 s after press, deepest at 0.08 s, and 0 outside that span.
double pressDip(double t, double press)
{
    const double x = (t - press) / 0.16;
    return x > 0 && x < 1 ? std::sin(M_PI * x) : 0.0;
}

// The tip sits at the origin, so moving the painter to the pointer's position puts the tip there,
// and scaling shrinks the arrow towards it.
QPainterPath arrowCursor()
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(0, 16);
    path.lineTo(4, 12.4);
    path.lineTo(6.9, 18.9);
    path.lineTo(9.6, 17.7);
    path.lineTo(6.8, 11.4);
    path.lineTo(11.8, 11.4);
    path.closeSubpath();
    return path;
}
} // namespace

namespace AgenticDemoScene {

float voiceLevel(double t)
{
    if (t < 6 || t >= 8.2)
        return 0;
    // The level opens over the first 0.25 s and closes over the last 0.3 s, so it reaches 0 at 8.2
    // without a sudden step.
    const double rise = clamp01((t - 6) * 4);
    const double fall = t >= 7.9 ? 1 - clamp01((t - 7.9) / 0.3) : 1.0;
    // Two sines of different pace make the level uneven. The wave stays between 0.2 and 0.95, so
    // only the rise and the fall can bring it to silence.
    const double wave = std::abs(std::sin(7.3 * t)) * (std::abs(std::sin(2.3 * t + 1)) * 0.45 + 0.55) * 0.75 + 0.2;
    return float(rise * fall * wave);
}

QPointF pointerAt(double t)
{
    struct Key {
        double time, x, y;
    };
    // Times must rise strictly, because each segment divides by its length. Neighbouring keys with
    // the same place hold the pointer still, as from 4.3 to 9.78 and from 10.13 to 11.15.
    static constexpr Key keys[] = { { 0, 1010, 740 }, { 3.55, 1010, 740 }, { 4.3, 652, 20 }, { 9.78, 652, 20 },
        { 10.13, 380, 560 }, { 11.15, 380, 560 }, { 11.5, 640, 772 } };
    if (t <= keys[0].time)
        return { keys[0].x, keys[0].y };
    for (size_t i = 1; i < std::size(keys); ++i) {
        if (t < keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            // Halfway from 3.55 to 4.3, at 3.925, the eased share is 0.5 and the pointer is at
            // (831, 380).
            const double e = Showcase::easeInOutCubic((t - a.time) / (b.time - a.time));
            return { a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e };
        }
    }
    return { keys[std::size(keys) - 1].x, keys[std::size(keys) - 1].y };
}

QString cardKey(double t, const QString& language)
{
    // The flag turns at the same 9.6 at which updateCard adds the reply row. If the two moments
    // differed, the card would be rebuilt without the row or too late to show it.
    return (t >= 9.6 ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('-') + language;
}

QStringList menus(const QString& front)
{
    if (front == QStringLiteral("Terminal"))
        return { QStringLiteral("Shell"), QStringLiteral("Edit"), QStringLiteral("View"), QStringLiteral("Window"),
            QStringLiteral("Help") };
    return { QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"), QStringLiteral("Go"),
        QStringLiteral("Window"), QStringLiteral("Help") };
}

QPainterPath notchPath()
{
    // 547.5 is (1280 − 185) / 2, which centres the notch. The outline flares outwards by 6 at the
    // top edge and rounds the lower corners by 10.
    const double minX = 547.5, maxX = 547.5 + notchWidth, top = 0, bottom = 32;
    QPainterPath path;
    path.moveTo(minX - 6, top);
    path.cubicTo(minX, top, minX, top, minX, top + 6);
    path.lineTo(minX, bottom - 10);
    path.cubicTo(minX, bottom, minX, bottom, minX + 10, bottom);
    path.lineTo(maxX - 10, bottom);
    path.cubicTo(maxX, bottom, maxX, bottom, maxX, bottom - 10);
    path.lineTo(maxX, top + 6);
    path.cubicTo(maxX, top, maxX, top, maxX + 6, top);
    path.closeSubpath();
    return path;
}

// Reads nothing but its arguments, so moments can be asked for in any order, by a running film or
// a frozen one. The card size matters only while a card is on the canvas.
AgenticDemoFrame frameAt(double t, const QSizeF& cardSize)
{
    AgenticDemoFrame f;
    f.t = t;
    // The front application changes exactly at the two clicks below: at 10.15 the pointer is over
    // claudeFrame, at 11.5 on the bare desktop.
    f.front = t >= 10.15 && t < 11.5 ? QStringLiteral("Terminal") : QStringLiteral("Files");
    f.claudeActive = f.front == QStringLiteral("Terminal");
    f.level = voiceLevel(t);
    f.listening = t >= 6 && t < 8.2;
    f.step = AgenticDemoTimeline::step(t);

    const Keyframe* key = nullptr;
    for (const Keyframe& k : keyframes)
        if (k.start <= t)
            key = &k;
    // Before 3.0 no keyframe has begun, so neither wings nor card is set and only the notch of the
    // desktop shows.
    if (key) {
        const double d = t - key->start;
        // p paces the opening over 0.55 s and q the closing over 0.32 s. From 0.32 s on q is set
        // to exactly 1, so the q < 1 tests below end the closing whatever the curve returns near
        // its end.
        const double p = bezierEaseOvershoot(clamp01(d / 0.55));
        const double q = clamp01(d / 0.32) >= 1 ? 1.0 : std::max(0.0, easeInOutQuart(d / 0.32));
        const double cw = cardSize.width(), ch = cardSize.height();
        auto wings = [&](double width, double time) {
            return AgenticDemoFrame::Wings { topCentred(std::round(width), 32), alertOf(key->to), std::max(time, 0.0) };
        };
        if (key->from == Presentation::closed && isAlert(key->to)) {
            // The closed notch is 185 wide; 96 more, 48 for each wing, make the 281 of alertWidth
            // when p is 1.
            f.wings = wings(notchWidth + 96 * p, d);
        } else if (isAlert(key->from) && key->to == Presentation::card) {
            f.updatesCard = true;
            // The card grows from the 281 × 32 alert to its open size. Its content stays hidden
            // until p passes 0.4: at p = 0.7 the opacity is (0.7 − 0.4) / 0.6 = 0.5. The clamp
            // keeps the opacity at 1 should the curve run past 1, while the size may follow it.
            const double width = alertWidth + p * (cw - alertWidth);
            const double height = std::round(32 + p * (ch - 32));
            const QRectF centred = topCentred(std::round(width), height);
            f.card = AgenticDemoFrame::Card { QRectF(centred.x(), 0, width, height), clamp01((p - 0.4) / 0.6) };
        } else if (key->from == Presentation::card && !isAlert(key->to)) {
            f.updatesCard = true;
            // The card shrinks to the 185 × 32 notch, and its content is gone by q = 0.35, before
            // the shape is. This closing starts at 10.6, so from 10.92 no card is set any more.
            if (q < 1) {
                const double width = cw + q * (notchWidth - cw);
                const double height = std::round(ch + q * (32 - ch));
                const QRectF centred = topCentred(std::round(width), height);
                f.card = AgenticDemoFrame::Card { QRectF(centred.x(), 0, width, height), std::max(0.0, 1 - q / 0.35) };
            }
        } else if (key->from == Presentation::card && isAlert(key->to)) {
            f.updatesCard = true;
            if (q < 1) {
                const double width = cw + q * (alertWidth - cw);
                const double height = std::round(ch + q * (32 - ch));
                const QRectF centred = topCentred(std::round(width), height);
                f.card = AgenticDemoFrame::Card { QRectF(centred.x(), 0, width, height), std::max(0.0, 1 - q / 0.35) };
            } else {
                f.wings = AgenticDemoFrame::Wings { QRectF(500, 0, alertWidth, 32), alertOf(key->to), d };
            }
        } else if (isAlert(key->from) && key->to == Presentation::closed) {
            if (q < 1)
                f.wings = AgenticDemoFrame::Wings { topCentred(std::round(alertWidth - 96 * q), 32), alertOf(key->from),
                    d };
        }
    }

    // The Alt badge frames the dictation: it fades in from 5.9 to 6.05 and out from 8.2 to 8.4,
    // while listening runs from 6 to 8.2.
    f.optionBadge = clamp01((t - 5.9) / 0.15) * fadeOut(t, 8.2, 0.2);
    f.returnBadge = clamp01((t - 10.4) / 0.1) * fadeOut(t, 10.9, 0.2);
    f.pointer = pointerAt(t);
    for (double click : { 10.15, 11.5 }) {
        if (t >= click && t < click + 0.4) {
            // The ring widens from 8 to 30 as it fades: 0.2 s after the click its radius is 19 and
            // its opacity 0.425.
            const double h = clamp01((t - click) / 0.4);
            f.rings << AgenticDemoFrame::Ring { 8 + 22 * h, (1 - h) * 0.85 };
        }
    }
    // Each press begins 0.08 s before its click, so the pointer is smallest, 1.35 × 0.88 = 1.188,
    // just as the ring starts.
    f.pointerScale = 1.35 * (1 - 0.12 * std::max(pressDip(t, 10.07), pressDip(t, 11.42)));
    // The picture fades in over 0.4 s and out from 15.4 to 15.9. The last 0.1 s is black, as is
    // moment 0, so the jump back to the start of the loop cannot be seen.
    const double fade = clamp01(t / 0.4) * (t >= 15.4 ? 1 - clamp01(2 * (t - 15.4)) : 1.0);
    f.blackout = 1 - fade;
    return f;
}

} // namespace AgenticDemoScene

// The closing apply(0) fills the frame and m_lastStep before a listener can be connected, so its
// stepReached goes unheard. A listener has to take Step::works as its starting step.
AgenticDemoView::AgenticDemoView(QWidget* parent, const UserDefaults& defaults, Clock& clock, Scheduler& scheduler)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_ticker(clock, scheduler)
    , m_claude(
          std::make_unique<AgenticTerminalView>(QStringLiteral("claude — tmux"), QStringLiteral("[app] 0:claude*")))
    , m_codex(std::make_unique<AgenticTerminalView>(QStringLiteral("codex — tmux"), QStringLiteral("[tests] 0:codex*")))
    , m_wings(std::make_unique<NotchOverlayView>(nullptr, defaults, nullptr, clock, scheduler))
    , m_card(std::make_unique<AgentHUDView>(defaults, AgentHUDView::Style::notch))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_claude->resize(AgenticDemoScene::claudeFrame.size().toSize());
    m_codex->resize(AgenticDemoScene::codexFrame.size().toSize());
    // The wings and the card are the overlays' own views, painted into the canvas, never shown.
    for (QWidget* part : { static_cast<QWidget*>(m_wings.get()), static_cast<QWidget*>(m_card.get()) })
        part->setAttribute(Qt::WA_DontShowOnScreen);
    m_wings->notchWidth = notchWidth;
    m_wings->notchHeight = 32;
    m_wings->extraLeft = 48;
    m_wings->extraRight = 48;
    m_wings->phase = NotchPhase::listening;
    m_card->setWaveLevel([this] { return m_level; });
    // A running film meets the new language at a later beat, through the language in cardKey. A
    // frozen one has no beats, so its moment is applied again here.
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] {
        if (frozenTime)
            apply(*frozenTime);
    });
    apply(0);
}

AgenticDemoView::~AgenticDemoView() = default;

void AgenticDemoView::setFrameLook(double radius, const QColor& outline, double outlineWidth)
{
    m_radius = radius;
    m_outline = outline;
    m_outlineWidth = outlineWidth;
    update();
}

// Has to be called after frozenTime is changed, since the field alone has no effect. Applying a
// frozen moment leaves m_clock untouched, so a film that is released goes on from where it stood.
void AgenticDemoView::refresh()
{
    if (frozenTime) {
        m_ticker.stop();
        apply(*frozenTime);
        return;
    }
    if (isVisible() && !m_ticker.isRunning())
        m_ticker.start([this](double dt) { tick(dt); });
}

void AgenticDemoView::tick(double dt)
{
    // Qt still counts a minimised window as visible, so that is tested separately. The film's
    // clock does not advance meanwhile.
    if (!isVisible() || window()->isMinimized())
        return;
    // The remainder is kept at the wrap: 15.99 + 0.03 becomes 0.02, not 0.
    m_clock = std::fmod(m_clock + dt, AgenticDemoTimeline::loopLength);
    apply(m_clock);
}

void AgenticDemoView::showEvent(QShowEvent*)
{
    refresh();
}

void AgenticDemoView::hideEvent(QHideEvent*)
{
    m_ticker.stop();
}

void AgenticDemoView::apply(double t)
{
    // This first frame still uses the previous card size. Only values that do not depend on that
    // size are read from it.
    const AgenticDemoFrame f = AgenticDemoScene::frameAt(t, m_cardSize);
    m_frame = f;
    m_lastFront = f.front;
    m_claude->setActive(f.claudeActive);
    m_claude->setLines(claudeDemoLines(t, m_claude->active()));
    m_codex->setActive(false);
    m_codex->setLines(codexDemoLines(t));
    m_level = f.level;

    // Acting only on a change starts the wave ticker once per dictation and not again at each
    // beat. m_level is already current here, and the card reads it through the callback set in the
    // constructor.
    if (m_card->notchListening() != f.listening) {
        m_card->setNotchListening(f.listening);
        if (f.listening)
            m_card->startWaveTicker();
        m_card->update();
    }
    if (f.updatesCard)
        updateCard(t);
    // The card's size may have changed with its content: the frame follows the measured size.
    m_frame = AgenticDemoScene::frameAt(t, m_cardSize);
    if (m_frame.wings) {
        const auto& w = *m_frame.wings;
        if (m_wings->agentAlert != w.alert)
            m_wings->agentAlert = w.alert;
        m_wings->alertTime = w.alertTime;
        m_wings->resize(w.frame.size().toSize());
        // The wings are laid out from (0, 0) in their own coordinates; paintScene moves them to
        // their place on the canvas.
        m_wings->wingsFrame = QRectF(QPointF(0, 0), w.frame.size());
    }
    if (m_frame.card) {
        m_card->setContentAlpha(m_frame.card->contentAlpha);
        // Widget sizes are whole numbers, so the animated size is rounded up to keep the last
        // fraction of the card from being cut off.
        m_card->resize(
            QSize(int(std::ceil(m_frame.card->frame.width())), int(std::ceil(m_frame.card->frame.height()))));
    }
    update();
    // Reported last, so a listener that reads frame() already finds the new one. The empty
    // m_lastStep makes the very first apply report too.
    if (!m_lastStep || *m_lastStep != f.step) {
        m_lastStep = f.step;
        Q_EMIT stepReached(f.step);
    }
}

// Rebuilds and measures the card only when its key changes, not at each beat. In a running loop
// the key turns to false at 4.5 and to true at 9.6; at 4.5 of the next loop it is false again,
// which removes the reply row.
void AgenticDemoView::updateCard(double t)
{
    const QString key = AgenticDemoScene::cardKey(t, L10nState::shared().lang());
    if (key == m_cardKey)
        return;
    m_cardKey = key;
    const AgentHUDState state = AgentHUDState::waitingQuestion(QStringLiteral("claude"), QStringLiteral("q1"),
        QStringLiteral("Terminal 1"), QStringLiteral("Which database should store the sessions?"),
        { QStringLiteral("Postgres"), QStringLiteral("SQLite") });
    std::optional<AgentHUDRender::ReplyRow> reply;
    const QString answer = sanitizeTerminalText(demoAnswer, false);
    // An answer that is empty after sanitizing gives no reply row, even past 9.6.
    if (t >= 9.6 && !answer.isEmpty())
        reply = AgentHUDRender::ReplyRow { answer, true };
    const QString summary = translate(QStringLiteral("Chiede quale database usare per le sessioni: Postgres o SQLite."),
        QStringLiteral("Asks which database should store the sessions: Postgres or SQLite."));
    m_card->setGlass(AgentHUDGlass::restingBar(m_defaults));
    m_card->setRender(notchCardRender(state, QStringLiteral("q1"), summary, false, false, std::nullopt, reply));
    m_card->setExpanded(true);
    m_card->setAnswersAlpha(1);
    // Measured only after the content is set, because this is the open size frameAt animates to.
    // The width is at least 345, and the card receives the same width so that both agree.
    QSizeF size = m_card->fittingSize();
    size.setWidth(std::max(size.width(), 345.0));
    m_cardSize = size;
    m_card->setLayoutWidth(size.width());
}

void AgenticDemoView::paintDesktop(QPainter& painter) const
{
    // A gradient at −62° across the canvas.
    const QPointF centre(W / 2, H / 2);
    const double angle = -62 * M_PI / 180;
    // Half the canvas's extent along the gradient, about (0.469 × 1280 + 0.883 × 800) / 2 = 654,
    // so that the end colours fall exactly on the top-left and bottom-right corners.
    const double reach = (std::abs(std::cos(angle)) * W + std::abs(std::sin(angle)) * H) / 2;
    // y upward in the rule: flip the sine for the top-left origin.
    const QPointF direction(std::cos(angle) * reach, -std::sin(angle) * reach);
    QLinearGradient gradient(centre - direction, centre + direction);
    gradient.setColorAt(0, QColor::fromRgbF(0.18f, 0.24f, 0.52f));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.42f, 0.33f, 0.66f));
    gradient.setColorAt(1, QColor::fromRgbF(0.93f, 0.58f, 0.52f));
    painter.fillRect(QRectF(0, 0, W, H), gradient);

    // The shadows belong to the cached desktop layer; the windows themselves are painted over them
    // later.
    for (const QRectF& window : { AgenticDemoScene::codexFrame, AgenticDemoScene::claudeFrame })
        KitPaint::shadow(
            painter, KitPaint::rounded(window.adjusted(2, 2, -2, -2), 11), QColor(0, 0, 0, 115), 28, QPointF(0, 12));

    painter.fillRect(QRectF(0, 0, W, 32), QColor(0, 0, 0, int(0.12 * 255)));
    const double m = 16;
    double x = 20; // the maker's logo of the menu bar has no symbol here
    const QString front = m_lastFront.isEmpty() ? QStringLiteral("Files") : m_lastFront;
    const QFont bold = KitPaint::systemFont(13.5, QFont::Bold);
    const QFont menu = KitPaint::systemFont(13.5, QFont::Normal);
    // Sets the baseline so that the text is centred on m: with ascent 13 and descent 3 it is 16 +
    // 5 = 21, and the text spans 8 to 24. The returned advance lets the caller place the next
    // item.
    auto centredText = [&](double left, const QString& text, const QFont& font, const QColor& color) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QPointF(left, m + (metrics.ascent() - metrics.descent()) / 2), text);
        return metrics.horizontalAdvance(text);
    };
    x += centredText(x, front, bold, Qt::white) + 20;
    for (const QString& item : AgenticDemoScene::menus(front))
        x += centredText(x, item, menu, QColor(255, 255, 255, int(0.95 * 255))) + 20;
    // Aligned to the right, 20 units from the canvas edge, the same margin the front application's
    // name has on the left.
    const QString clock = QStringLiteral("Mon 15 Sep  9:41");
    centredText(
        1260 - QFontMetricsF(menu).horizontalAdvance(clock), clock, menu, QColor(255, 255, 255, int(0.95 * 255)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(AgenticDemoScene::notchPath());
}

void AgenticDemoView::paintOverlay(QPainter& painter) const
{
    const AgenticDemoFrame& f = m_frame;
    // Both badges use one rectangle, which works because their times are apart: the first is gone
    // at 8.4 and the second starts at 10.4.
    for (const auto& [glyph, a] :
        { std::pair { KeyNames::alt(), f.optionBadge }, std::pair { QStringLiteral("⏎"), f.returnBadge } }) {
        if (a <= 0.01)
            continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(0.72 * a)));
        painter.drawRoundedRect(AgenticDemoScene::badgeRect, 14, 14);
        painter.setFont(KitPaint::systemFont(30, QFont::DemiBold));
        painter.setPen(QColor::fromRgbF(1, 1, 1, float(a)));
        painter.drawText(AgenticDemoScene::badgeRect, Qt::AlignCenter, glyph);
    }
    // Rings are centred on the current pointer, which rests for the whole 0.4 s after either
    // click, so they do not drift.
    for (const auto& ring : f.rings) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(ring.opacity)), 3));
        painter.drawEllipse(f.pointer, ring.radius, ring.radius);
    }
    painter.save();
    painter.translate(f.pointer);
    painter.scale(f.pointerScale, f.pointerScale);
    painter.setPen(QPen(Qt::black, 1.1));
    painter.setBrush(Qt::white);
    painter.drawPath(arrowCursor());
    painter.restore();
    // Comes last so that the fade covers the badges and the pointer as well.
    if (f.blackout > 0)
        painter.fillRect(QRectF(0, 0, W, H), QColor::fromRgbF(0, 0, 0, float(f.blackout)));
}

void AgenticDemoView::paintScene(QPainter& painter, const QRectF& target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(target.topLeft());
    if (m_radius > 0)
        painter.setClipPath(KitPaint::rounded(QRectF(QPointF(0, 0), target.size()), m_radius));
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels((target.size() * ratio).toSize());
    // The desktop is redrawn only when its size in device pixels or the front application changes.
    // The image carries the pixel ratio, so the layer is painted in the target's own units: a 512
    // × 320 target at ratio 2 gives 1024 × 640 pixels and a scale of 0.4.
    if (m_desktop.size() != pixels || m_desktopFront != m_lastFront) {
        m_desktop = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_desktop.setDevicePixelRatio(ratio);
        m_desktopFront = m_lastFront;
        QPainter layer(&m_desktop);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setRenderHint(QPainter::TextAntialiasing);
        layer.scale(target.width() / W, target.height() / H);
        paintDesktop(layer);
    }
    // The cached image already has the target's size, so it is drawn before the painter takes on
    // the canvas scale that the live parts need.
    painter.drawImage(QRectF(QPointF(0, 0), target.size()), m_desktop);
    painter.scale(target.width() / W, target.height() / H);
    for (const auto* terminal : { m_claude.get(), m_codex.get() }) {
        const QRectF frame = terminal == m_claude.get() ? AgenticDemoScene::claudeFrame : AgenticDemoScene::codexFrame;
        painter.save();
        painter.translate(frame.topLeft());
        AgenticTerminalView::paint(
            painter, frame.size(), terminal->title(), terminal->status(), terminal->active(), terminal->lines());
        painter.restore();
    }
    // DrawChildren without DrawWindowBackground keeps render from filling the widget's background,
    // so the desktop stays visible around the shape.
    if (m_frame.wings)
        m_wings->render(&painter, m_frame.wings->frame.topLeft().toPoint(), QRegion(), QWidget::DrawChildren);
    if (m_frame.card)
        static_cast<QWidget*>(m_card.get())
            ->render(&painter, m_frame.card->frame.topLeft().toPoint(), QRegion(), QWidget::DrawChildren);
    paintOverlay(painter);
    painter.restore();
    // Drawn after restore, outside the clip and the canvas scale. Moving the path in by half the
    // pen's width keeps the whole stroke inside the target.
    if (m_radius > 0 && m_outlineWidth > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_outline, m_outlineWidth));
        painter.setBrush(Qt::NoBrush);
        const double inset = m_outlineWidth / 2;
        painter.drawPath(KitPaint::rounded(target.adjusted(inset, inset, -inset, -inset), m_radius));
        painter.restore();
    }
}

void AgenticDemoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintScene(painter, QRectF(rect()));
}
