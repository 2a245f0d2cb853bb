/*
 * Paints an eleven-second looping story on a pretend desktop, in which a pointer opens an
 * assistant, pastes a prompt, sends it and presses Connect. A frame is worked out from the time t
 * and carries nothing over from the frame before, so a single moment can be drawn alone. The
 * widget turns the clock, or a fixed time, into t and passes it to the scene's paint, which calls
 * the helpers layer by layer. The helpers are tied together by literal times and coordinates, so
 * moving a step or a button in one means adjusting the pointer's keys and clicks too.
 */
#include "mcpguide/MCPDesktopScene.h"

#include "mcpguide/MCPConnectKinds.h"
#include "mcpguide/MCPGuideLook.h"
#include "uikit/DesktopPanelPaint.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"
#include "uikit/ResourceBundle.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

using ConnectorsClient::MCPConnectKind;
using namespace MCPGuideLook;

namespace {

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}
// Clamps its input first, so callers may pass times from before the start or after the end. For
// example, easeOut(0.5) is 1 - 0.5³ = 0.875.
double easeOut(double x)
{
    return 1 - std::pow(1 - clamp01(x), 3);
}
// Half a sine wave: 0 at both ends and outside them, 1 at x = 0.5, so a press or a glow returns to
// rest by itself.
double pulse(double x)
{
    return x > 0 && x < 1 ? std::sin(M_PI * x) : 0;
}

// The panel along the scene's bottom: notes, the assistant and mail after the launcher, the assistant's icon
// centred where the pointer clicks and the window grows from.
const QPointF assistantIconCentre(299.5, 294);
DesktopPanelPaint::Measures panelMeasures()
{
    return DesktopPanelPaint::Measures::forIconSize(30);
}
// Lays out a three-icon bar at the origin, then shifts it until the box of icon 1, the middle one,
// is centred on assistantIconCentre. The 3 and the 1 have to agree with the icon list in
// paintPanel.
QRectF panelRect()
{
    const DesktopPanelPaint::Measures measures = panelMeasures();
    const QRectF bar(QPointF(), measures.barSize(3));
    return bar.translated(assistantIconCentre - measures.iconBox(bar, 1).center());
}

// palette() fills this by position, so inserting or reordering a colour here shifts the values in
// its four lists.
struct Palette {
    QColor wallTop, wallBottom, window, sidebar, ink, soft, field, fieldLine, accent, onAccent, bubble, cardBG, ok;
    bool serif = false;
};

// Here the fallback is Claude, whereas MCPConnectKinds falls back on ChatGPT; a third kind would
// need its own branch in both places.
Palette palette(MCPConnectKind kind, bool dark)
{
    if (kind == MCPConnectKind::chatgpt)
        return dark ? Palette { rgb(159, 183, 214), rgb(47, 59, 79), rgb(33, 33, 33), rgb(24, 24, 24),
            rgb(236, 236, 236), rgb(142, 142, 142), rgb(48, 48, 48), rgb(58, 58, 58), rgb(255, 255, 255), rgb(0, 0, 0),
            rgb(48, 48, 48), rgb(42, 42, 42), rgb(16, 163, 127), false }
                    : Palette { rgb(159, 183, 214), rgb(47, 59, 79), rgb(255, 255, 255), rgb(249, 249, 249),
                          rgb(13, 13, 13), rgb(143, 143, 143), rgb(255, 255, 255), rgb(227, 227, 227), rgb(0, 0, 0),
                          rgb(255, 255, 255), rgb(240, 240, 240), rgb(255, 255, 255), rgb(16, 163, 127), false };
    return dark ? Palette { rgb(242, 201, 168), rgb(185, 166, 207), rgb(38, 38, 36), rgb(31, 30, 29),
        rgb(236, 233, 225), rgb(156, 153, 143), rgb(48, 48, 46), rgb(69, 68, 63), rgb(217, 119, 87), rgb(255, 255, 255),
        rgb(20, 20, 19), rgb(48, 48, 46), rgb(217, 119, 87), true }
                : Palette { rgb(242, 201, 168), rgb(185, 166, 207), rgb(248, 245, 238), rgb(238, 232, 220),
                      rgb(61, 57, 41), rgb(138, 131, 115), rgb(255, 255, 255), rgb(226, 219, 203), rgb(217, 119, 87),
                      rgb(255, 255, 255), rgb(234, 227, 213), rgb(255, 255, 255), rgb(217, 119, 87), true };
}

// The brush is cleared before stroking because drawPath would otherwise fill the shape again with
// whatever brush an earlier call left. Pen and brush stay changed on return when a stroke was
// drawn.
void roundFill(
    QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& stroke = {}, double width = 0)
{
    const QPainterPath path = KitPaint::rounded(r, radius);
    p.fillPath(path, fill);
    if (width > 0) {
        p.setPen(QPen(stroke, width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

const QColor kLink = rgb(47, 127, 216);

// Uses the English prompt whatever the interface language, and keeps only the text before the
// first newline.
QString firstPromptLine(MCPConnectKind kind)
{
    return MCPConnectKinds::connectPrompt(kind, QStringLiteral("en"), MCPConnectKinds::serverAddress())
        .section(QLatin1Char('\n'), 0, 0);
}

} // namespace

// Holds the first point before the first key and the last point after the last one; an empty list
// gives (0, 0). Keys must be in ascending time, because the loop uses the first key that is not
// earlier than t as the end of the segment.
QPointF QVMotion::sample(const QList<Key>& keys, double t)
{
    if (keys.isEmpty())
        return {};
    if (t <= keys.first().t)
        return keys.first().p;
    for (qsizetype i = 1; i < keys.size(); ++i) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        if (b.t < t)
            continue;
        // The floor on the divisor prevents a division by zero when two keys share the same time.
        double u = (t - a.t) / std::max(b.t - a.t, 0.0001);
        // The negated test also turns a NaN into 0, which a plain u < 0 would let through.
        if (!(u >= 0))
            u = 0;
        if (u >= 1)
            u = 1;
        // Between the pointer's keys at 0.3 and 1.1, t = 0.5 gives u = 0.25 and e = 0.0625, still
        // close to the start, while t = 0.7 gives u = 0.5 and e = 0.5, the point (364.75, 212).
        const double e = u < 0.5 ? 4 * u * u * u : 1 - std::pow(2 - 2 * u, 3) / 2;
        return a.p + (b.p - a.p) * e;
    }
    return keys.last().p;
}

// ---- the mock desktop ----

double MCPDesktopScene::spring(double u)
{
    if (u <= 0)
        return 0;
    if (u >= 1)
        return 1;
    // A damped oscillation that starts at rest, peaks near 1.054 around u = 0.39 and then settles,
    // so whatever it scales briefly goes past its final size.
    const double s = 1
        - std::exp(-7.48 * u)
            * (std::cos(8.065333223122277 * u) + 0.9274260335029678 * std::sin(8.065333223122277 * u));
    // Near u = 1 the raw curve is still about 0.0004 short of 1. Blending it into 1 over the last
    // 15 percent avoids a jump where the early return takes over.
    return s + clamp01((u - 0.85) / 0.15) * (1 - s);
}

QPointF MCPDesktopScene::cursorPoint(double t)
{
    // A point given twice is a rest. The stops are the assistant's icon, the input field, the
    // centre of the send button and the card's Connect button, so they must follow any change to
    // those drawings.
    static const QList<QVMotion::Key> keys { { 0.3, { 430, 130 } }, { 1.1, { 299.5, 294 } }, { 2.3, { 299.5, 294 } },
        { 2.95, { 298, 233 } }, { 4.1, { 298, 233 } }, { 4.7, { 465, 240 } }, { 7.1, { 465, 240 } },
        { 7.8, { 386, 170 } } };
    return QVMotion::sample(keys, t);
}

namespace {

using MCPDesktopScene::cursorPoint;
using MCPDesktopScene::spring;

// The assistant's window, its sidebar and buttons, grown out of its icon on the panel; it leaves the painter
// scaled to the window and clipped to it.
void paintWindowFrame(QPainter& p, const Palette& c, double t)
{
    // The scale goes from 0.35 at t = 1.55 to 1 at t = 2.15. Moving to the icon's centre, scaling
    // and moving back keeps that point fixed, which makes the window seem to come out of the icon.
    const double scale = 0.35 + 0.65 * spring((t - 1.55) / 0.6);
    const QPointF anchor = assistantIconCentre;
    p.translate(anchor);
    p.scale(scale, scale);
    p.translate(-anchor);
    // setOpacity replaces the current value, so multiplying by it is what preserves the fade of
    // the whole scene.
    p.setOpacity(p.opacity() * easeOut(4 * (t - 1.55)));
    const QRectF win(60, 30, 440, 240);
    // The shadow comes before the clip, which would cut it off at the window's edge.
    KitPaint::shadow(p, KitPaint::rounded(win, 10), rgb(0, 0, 0, 0.28), 16, QPointF(0, 8));
    // This replaces the clip already in force, such as the widget's rounded corners; the restore
    // in the caller brings that one back.
    p.setClipPath(KitPaint::rounded(win, 10));
    p.fillRect(win, c.window);
    p.fillRect(QRectF(60, 30, 96, 240), c.sidebar);
    const double bars[] = { 54, 62, 44, 58, 40 };
    for (int i = 0; i < 5; ++i)
        roundFill(p, QRectF(74, 70 + i * 12, bars[i], 5), 2, KitPaint::withOpacity(c.soft, i == 0 ? 0.55 : 0.25));
    KitPaint::paintWindowButtons(
        p, QRectF(win.left(), win.top(), win.width(), 24), 8, KitPaint::withOpacity(c.soft, 0.7));
}

// The greeting, then the pasted prompt sent as a bubble.
void paintGreetingAndPrompt(QPainter& p, const Palette& c, MCPConnectKind kind, double t, const QString& server)
{
    const QPointF o(156, 52);
    // w goes from 0 to 1 between t = 4.85 and 5.35, just after the click on the send button. The
    // greeting fades out while the bubble fades in, so both are drawn in between.
    const double w = clamp01(2 * (t - 4.85));
    if (w < 1) {
        p.save();
        p.setOpacity(p.opacity() * (1 - w));
        const QString greeting = kind == MCPConnectKind::claude
            ? translate(QStringLiteral("Buonasera"), QStringLiteral("Good evening"))
            : translate(QStringLiteral("Come posso aiutarti?"), QStringLiteral("What can I help with?"));
        const QFont f = c.serif ? displayTitleFont(19) : font(16, QFont::Medium);
        text(p, QRectF(o.x(), o.y() + 62, 344, 30),
            (kind == MCPConnectKind::claude ? QStringLiteral("✻ ") : QString()) + greeting, f, c.ink,
            Qt::AlignHCenter | Qt::AlignTop);
        p.restore();
    }
    if (w > 0) {
        p.save();
        p.setOpacity(p.opacity() * easeOut(3 * w));
        // The bubble starts at y = 216, level with the input field, and rises to y = 66.
        const QRectF bubble(o.x() + 112, o.y() + (1 - spring(w)) * 150 + 14, 214, 38);
        roundFill(p, bubble, 10, c.bubble);
        const QFont f = font(8.5);
        text(p, bubble.adjusted(9, 7, -9, 0), QFontMetricsF(f).elidedText(firstPromptLine(kind), Qt::ElideRight, 196),
            f, c.ink);
        QFont link = f;
        link.setUnderline(true);
        text(p, bubble.adjusted(9, 20, -9, 0), server, link, kLink);
        p.restore();
    }
}

// The assistant's reply, typed, then the connector's card that turns to "Connected".
void paintReply(QPainter& p, const Palette& c, MCPConnectKind kind, double t, const QString& server)
{
    const QPointF o(156, 52);
    const QString reply = kind == MCPConnectKind::claude
        ? translate(QStringLiteral("Certo! Aggiungo Quenvale come connettore personalizzato:"),
            QStringLiteral("Sure! Adding Quenvale as a custom connector:"))
        : translate(QStringLiteral("Certo! Creo l'app Quenvale in developer mode:"),
            QStringLiteral("Sure! Creating the Quenvale app in developer mode:"));
    // The reply is typed over one second from t = 5.5: a 44-character text shows 22 characters at
    // t = 6.
    const int shown = int(clamp01(t - 5.5) * reply.size());
    if (shown > 0) {
        // The text helper leaves its pen set, which would outline the dot.
        p.setPen(Qt::NoPen);
        p.setBrush(kind == MCPConnectKind::claude ? c.accent : c.ink);
        p.drawEllipse(QRectF(o.x() + 18, o.y() + 68, 7, 7));
        text(p, QRectF(o.x() + 31, o.y() + 66, 300, 20), reply.left(shown), font(9.5), c.ink);
    }
    if (t > 6.7) {
        const double a = spring((t - 6.7) / 0.55);
        p.save();
        p.setOpacity(p.opacity() * easeOut((t - 6.7) / 0.2));
        p.translate(o + QPointF(18, 96));
        // The origin is now the card's top left corner, so the card grows from there and reaches
        // full size at t = 7.25.
        p.scale(0.8 + 0.2 * a, 0.8 + 0.2 * a);
        const QRectF card(0, 0, 250, 44);
        roundFill(p, card, 9, c.cardBG, c.fieldLine, 1);
        roundFill(p, QRectF(9, 10, 24, 24), 6, rgb(20, 21, 22));
        text(p, QRectF(41, 9, 150, 14), QStringLiteral("Quenvale"), font(9.5, QFont::DemiBold), c.ink);
        // Only an https prefix is dropped; an http address keeps its scheme.
        text(p, QRectF(41, 23, 150, 12), QString(server).remove(QStringLiteral("https://")), font(8), c.soft);
        // Stays 0 until t = 8, shortly after the click on the button, then the dot that replaces
        // the button grows for half a second.
        const double done = spring(2 * (t - 8));
        const QRectF control(250 - 9 - 70, 12, 70, 20);
        if (done <= 0) {
            p.fillPath(KitPaint::capsule(control), c.accent);
            text(p, control, translate(QStringLiteral("Collega"), QStringLiteral("Connect")), font(9, QFont::DemiBold),
                c.onAccent, Qt::AlignCenter);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(c.ok);
            const double d = 14 * done;
            p.drawEllipse(QRectF(control.left() + 7 - d / 2, control.center().y() - d / 2, d, d));
            text(p, control.adjusted(18, 0, 0, 0), translate(QStringLiteral("Collegato"), QStringLiteral("Connected")),
                font(9, QFont::DemiBold), c.ok, Qt::AlignLeft | Qt::AlignVCenter);
        }
        p.restore();
    }
}

// The input field, with the prompt pasted into it, its send button and the paste badge (Ctrl+V on this desktop).
void paintInputField(QPainter& p, const Palette& c, MCPConnectKind kind, double t, const QString& server)
{
    const QPointF o(156, 52);
    // Focus begins with the click at 3.05 and the paste follows at 3.6. Both end at 4.9, when the
    // bubble has already begun to appear, so the prompt seems to move from the field into the
    // chat.
    const bool pasted = t >= 3.6 && t < 4.9;
    const bool focused = t >= 3.05 && t < 4.9;
    const double h = pasted ? 64 : 46;
    // The bottom edge stays at y = 256 for either height, so pasting makes the field grow upwards,
    // its top going from 210 to 192.
    const QRectF field(o.x() + 18, o.y() + 218 - 14 - h, 308, h);
    roundFill(p, field, kind == MCPConnectKind::chatgpt ? 22 : 12, c.field,
        focused ? KitPaint::withOpacity(c.accent, 0.55) : c.fieldLine, focused ? 1.4 : 1);
    if (pasted) {
        p.save();
        p.setOpacity(p.opacity() * easeOut((t - 3.6) / 0.18));
        const double drop = (1 - spring((t - 3.6) / 0.4)) * 4;
        const QFont f = font(9);
        text(p, QRectF(field.left() + 12, field.top() + 9 + drop, field.width() - 52, 14),
            QFontMetricsF(f).elidedText(firstPromptLine(kind), Qt::ElideRight, field.width() - 52), f, c.ink);
        QFont link = f;
        link.setUnderline(true);
        text(p, QRectF(field.left() + 12, field.top() + 24 + drop, field.width() - 52, 14), server, link, kLink);
        p.restore();
    } else {
        text(p, field.adjusted(12, 10, -40, 0),
            kind == MCPConnectKind::claude
                ? translate(QStringLiteral("Scrivi a Claude…"), QStringLiteral("Reply to Claude…"))
                : translate(QStringLiteral("Chiedi qualsiasi cosa"), QStringLiteral("Ask anything")),
            font(9.5), c.soft);
        // The caret shows while the sine is positive, which is about 0.35 seconds on and 0.35 off.
        if (focused && std::sin(9 * t) > 0)
            p.fillRect(QRectF(field.left() + 11, field.top() + 10, 1, 11), c.ink);
    }
    // With the field's right edge at 482 and its bottom at 256, the centre is (465, 240), where
    // the pointer rests from 4.7 to 7.1.
    const QRectF send(field.right() - 27, field.bottom() - 26, 20, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(KitPaint::withOpacity(c.accent, pasted ? 1 : 0.35));
    p.drawEllipse(send);
    QPen arrow(c.onAccent, 1.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arrow);
    p.drawLine(send.center() + QPointF(0, 4), send.center() + QPointF(0, -4));
    p.drawLine(send.center() + QPointF(-3, -1), send.center() + QPointF(0, -4));
    p.drawLine(send.center() + QPointF(3, -1), send.center() + QPointF(0, -4));
    // The paste badge.
    const double b = clamp01(4 * (t - 3.3)) * (1 - clamp01((t - 4.15) / 0.2));
    // The badge fades in from 3.3 to 3.55, before the text is pasted, and out from 4.15 to 4.35.
    if (b > 0) {
        p.save();
        p.setOpacity(p.opacity() * b);
        const QRectF badge(field.center().x() - 18, field.top() - 34, 52, 22);
        p.translate(badge.center());
        const double k = 0.7 + 0.3 * spring((t - 3.3) / 0.4);
        p.scale(k, k);
        p.translate(-badge.center());
        roundFill(p, badge, 6, rgb(0, 0, 0, 0.78));
        text(p, badge, QStringLiteral("Ctrl V"), font(11, QFont::DemiBold), Qt::white, Qt::AlignCenter);
        p.restore();
    }
}

// The desktop's panel, as the onboarding draws it: the assistant's icon is lit while it starts and marked
// running once started.
void paintPanel(QPainter& p, MCPConnectKind kind, double t)
{
    // The icons hold pointers into this list, so it must live until the paint call returns and the
    // loop must take its items by reference. A missing image becomes a null pointer in its slot,
    // which keeps the assistant at index 1.
    const QList<std::optional<QImage>> images { ResourceBundle::shared().dockIcon(QStringLiteral("dock-notes")),
        ResourceBundle::shared().dockIcon(MCPConnectKinds::iconName(kind)),
        ResourceBundle::shared().dockIcon(QStringLiteral("dock-gmail")) };
    QList<DesktopPanelPaint::Icon> icons;
    for (const auto& image : images)
        icons.append({ image ? &*image : nullptr, 0, false });
    // The glow lasts from 1.12 to 2.02 and peaks at 2 near t = 1.57, as the window starts to open.
    icons[1].light = 2 * pulse((t - 1.12) / 0.9);
    icons[1].running = t >= 1.2;
    DesktopPanelPaint::paint(p, panelRect(), panelMeasures(), icons);
}

// Click ripples and the pointer.
void paintPointer(QPainter& p, double t)
{
    const QPointF cursor = cursorPoint(t);
    // Each ring starts 0.08 seconds after the matching press below, when the press is deepest:
    // 1.12 + 0.08 = 1.2. Change the two lists together.
    for (const double s : { 1.2, 3.05, 4.8, 7.9 }) {
        if (t < s || t >= s + 0.4)
            continue;
        const double u = clamp01((t - s) / 0.4);
        p.setPen(QPen(rgb(255, 255, 255, (1 - u) * 0.9), 2));
        p.setBrush(Qt::NoBrush);
        const double d = 8 + 26 * u;
        p.drawEllipse(cursor, d / 2, d / 2);
    }
    if (t > 0.2) {
        double press = 0;
        for (const double click : { 1.12, 2.97, 4.72, 7.82 })
            press = std::max(press, pulse((t - click) / 0.16));
        p.save();
        // The arrow's tip is the origin of its path, so it stays on the cursor point while a press
        // shrinks the arrow to 0.82.
        p.translate(cursor);
        p.scale(1 - 0.18 * press, 1 - 0.18 * press);
        QPainterPath arrowPath;
        arrowPath.moveTo(0, 0);
        arrowPath.lineTo(0, 15);
        arrowPath.lineTo(4, 11.5);
        arrowPath.lineTo(7, 17);
        arrowPath.lineTo(9, 16);
        arrowPath.lineTo(6.5, 10.5);
        arrowPath.lineTo(11, 10.5);
        arrowPath.closeSubpath();
        p.setPen(QPen(Qt::white, 1.2));
        p.setBrush(Qt::black);
        p.drawPath(arrowPath);
        p.restore();
    }
}

} // namespace

void MCPDesktopScene::paint(QPainter& p, MCPConnectKind kind, double t, bool dark)
{
    const Palette c = palette(kind, dark);
    const QString server = MCPConnectKinds::serverAddress();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Fades in over the first 0.35 seconds and out from 10.4 to 10.9, so the jump back at 11
    // happens while nothing of the scene is visible.
    p.setOpacity(clamp01(t / 0.35) * (1 - clamp01(2 * (t - 10.4))));
    // The wallpaper; a Linux desktop has no application menu along its top.
    QLinearGradient wall(0, 0, 560, 320);
    wall.setColorAt(0, c.wallTop);
    wall.setColorAt(1, c.wallBottom);
    p.fillRect(QRectF(0, 0, 560, 320), wall);
    // The assistant's window grows out of its icon on the panel.
    if (t >= 1.55) {
        // paintWindowFrame leaves its scale, clip and opacity in force for the three painters
        // after it; this pair keeps them away from the panel and the pointer.
        p.save();
        paintWindowFrame(p, c, t);
        // The chat area.
        paintGreetingAndPrompt(p, c, kind, t, server);
        paintReply(p, c, kind, t, server);
        paintInputField(p, c, kind, t, server);
        p.restore();
    }
    paintPanel(p, kind, t);
    paintPointer(p, t);
    p.restore();
}

MCPDesktopAnimation::MCPDesktopAnimation(MCPConnectKind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_start(QDateTime::currentMSecsSinceEpoch())
{
    setFixedSize(560, 320);
    // The fixed time must be set before the widget is built to avoid the timer; clearing it later
    // does not start one.
    if (!fixedTime()) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer->start(16);
    }
}

std::optional<double>& MCPDesktopAnimation::fixedTime()
{
    // One value shared by all instances and read at each paint, so a change also reaches existing
    // widgets when they next repaint.
    static std::optional<double> time;
    return time;
}

void MCPDesktopAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = QVTheme(QVTheme::schemeOf(this)).isDark();
    // The remainder makes the loop: 25 seconds after the start, t is 3.
    const double t
        = fixedTime().value_or(std::fmod(double(QDateTime::currentMSecsSinceEpoch() - m_start) / 1000.0, 11.0));
    p.setClipPath(KitPaint::rounded(QRectF(rect()), 14));
    MCPDesktopScene::paint(p, m_kind, t, dark);
    // The border is drawn without the clip, which could shave its outer edge; the half-unit inset
    // keeps the line inside the widget.
    p.setClipping(false);
    p.setPen(QPen(QVTheme(QVTheme::schemeOf(this)).divider(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14));
}
