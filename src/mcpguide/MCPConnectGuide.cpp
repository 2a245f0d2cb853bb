#include "mcpguide/MCPConnectGuide.h"

#include "core/Endpoints.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "platform/Clipboard.h"
#include "platform/Log.h"
#include "uikit/DesktopPanelPaint.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"
#include "uikit/ResourceBundle.h"
#include "uikit/SlimScroller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QProcess>
#include <QShortcut>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using ConnectorsClient::MCPConnectKind;

namespace {

constexpr int kCardWidth = 604;

QColor rgb(int r, int g, int b, double a = 1)
{
    QColor c(r, g, b);
    c.setAlphaF(float(a));
    return c;
}

// The settings window's own ground and card colours (the guide lies over that window).
QColor windowColor(bool dark)
{
    return dark ? rgb(28, 29, 32) : rgb(253, 251, 247);
}
QColor cardColor(bool dark)
{
    return dark ? rgb(46, 48, 52) : rgb(251, 249, 244);
}

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}
double easeOut(double x)
{
    return 1 - std::pow(1 - clamp01(x), 3);
}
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
QRectF panelRect()
{
    const DesktopPanelPaint::Measures measures = panelMeasures();
    const QRectF bar(QPointF(), measures.barSize(3));
    return bar.translated(assistantIconCentre - measures.iconBox(bar, 1).center());
}

struct Palette {
    QColor wallTop, wallBottom, window, sidebar, ink, soft, field, fieldLine, accent, onAccent, bubble, cardBG, ok;
    bool serif = false;
};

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

QFont font(double size, QFont::Weight weight = QFont::Normal)
{
    return KitPaint::systemFont(size, weight);
}

void text(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c,
    int flags = Qt::AlignLeft | Qt::AlignTop)
{
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, s);
}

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

QString firstPromptLine(MCPConnectKind kind)
{
    return MCPConnectKinds::connectPrompt(kind, QStringLiteral("en"), MCPConnectKinds::serverAddress())
        .section(QLatin1Char('\n'), 0, 0);
}

} // namespace

namespace MCPConnectKinds {

QString displayName(MCPConnectKind kind)
{
    return kind == MCPConnectKind::claude ? QStringLiteral("Claude") : QStringLiteral("ChatGPT");
}

QString iconName(MCPConnectKind kind)
{
    return kind == MCPConnectKind::claude ? QStringLiteral("dock-claude") : QStringLiteral("dock-chatgpt");
}

QString serverAddress()
{
    return mcpEndpointURL().toString(QUrl::FullyEncoded);
}

QString connectPrompt(MCPConnectKind kind, const QString& language, const QString& server)
{
    const bool it = language == QStringLiteral("it");
    QStringList lines;
    if (kind == MCPConnectKind::claude) {
        lines = it ? QStringList {
            QStringLiteral("Collega il server MCP di Quenvale a questo account Claude, così puoi leggere le mie dettature e statistiche di Quenvale."),
            QStringLiteral("Indirizzo del server MCP: ") + server,
            QStringLiteral("Guidami passo passo:"),
            QStringLiteral("1. Apri Customize → Connectors."),
            QStringLiteral("2. Clicca «+» → «Add custom connector»."),
            QStringLiteral("3. Nome: Quenvale · URL del server MCP remoto: ") + server + QStringLiteral(" (lascia vuote le Advanced settings: Quenvale usa l'accesso OAuth)."),
            QStringLiteral("4. Clicca «Add», poi «Connect», e accedi con il mio account Quenvale."),
            QStringLiteral("Quando hai finito, usa uno strumento di Quenvale (per esempio le statistiche delle mie dettature) per confermare che il collegamento funziona."),
        } : QStringList {
            QStringLiteral("Connect the Quenvale MCP server to this Claude account so you can read my Quenvale dictations and stats."),
            QStringLiteral("MCP server URL: ") + server,
            QStringLiteral("Walk me through it step by step:"),
            QStringLiteral("1. Open Customize → Connectors."),
            QStringLiteral("2. Click \"+\" → \"Add custom connector\"."),
            QStringLiteral("3. Name: Quenvale · Remote MCP server URL: ") + server + QStringLiteral(" (leave Advanced settings empty: Quenvale signs in with OAuth)."),
            QStringLiteral("4. Click \"Add\", then \"Connect\", and sign in with my Quenvale account."),
            QStringLiteral("When it's done, call a Quenvale tool (for example my dictation stats) to confirm the connection works."),
        };
    } else {
        lines = it ? QStringList {
            QStringLiteral("Collega il server MCP di Quenvale a questo account ChatGPT, così puoi leggere le mie dettature e statistiche di Quenvale."),
            QStringLiteral("Indirizzo del server MCP: ") + server,
            QStringLiteral("Guidami passo passo (serve ChatGPT sul web, piano Plus, Pro, Business, Enterprise o Edu):"),
            QStringLiteral("1. Apri Settings → Security and login e attiva Developer mode."),
            QStringLiteral("2. Vai in Plugins, clicca «+» e crea un'app in developer mode per un server MCP remoto."),
            QStringLiteral("3. Nome: Quenvale · URL del server MCP: ") + server + QStringLiteral(" · Authentication: OAuth."),
            QStringLiteral("4. Creala, accedi con il mio account Quenvale, poi in una nuova chat scegli Developer mode dal menu «+» e attiva Quenvale."),
            QStringLiteral("Quando hai finito, usa uno strumento di Quenvale (per esempio le statistiche delle mie dettature) per confermare che il collegamento funziona."),
        } : QStringList {
            QStringLiteral("Connect the Quenvale MCP server to this ChatGPT account so you can read my Quenvale dictations and stats."),
            QStringLiteral("MCP server URL: ") + server,
            QStringLiteral("Walk me through it step by step (needs ChatGPT on the web, Plus, Pro, Business, Enterprise or Edu plan):"),
            QStringLiteral("1. Open Settings → Security and login and turn on Developer mode."),
            QStringLiteral("2. Go to Plugins, click \"+\" and create a developer-mode app for a remote MCP server."),
            QStringLiteral("3. Name: Quenvale · MCP server URL: ") + server + QStringLiteral(" · Authentication: OAuth."),
            QStringLiteral("4. Create it, sign in with my Quenvale account, then in a new chat pick Developer mode from the \"+\" menu and enable Quenvale."),
            QStringLiteral("When it's done, call a Quenvale tool (for example my dictation stats) to confirm the connection works."),
        };
    }
    return lines.join(QLatin1Char('\n'));
}

QUrl webSettingsURL(MCPConnectKind kind)
{
    return QUrl(kind == MCPConnectKind::claude ? QStringLiteral("https://claude.ai/settings/connectors")
                                               : QStringLiteral("https://chatgpt.com/#settings"));
}

void openAssistant(MCPConnectKind kind)
{
    // The Linux desktop applications of the two assistants, when one is installed.
    const QString program = QStandardPaths::findExecutable(
        kind == MCPConnectKind::claude ? QStringLiteral("claude-desktop") : QStringLiteral("chatgpt"));
    if (!program.isEmpty() && QProcess::startDetached(program, {}))
        return;
    QDesktopServices::openUrl(webSettingsURL(kind));
}

} // namespace MCPConnectKinds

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
        double u = (t - a.t) / std::max(b.t - a.t, 0.0001);
        if (!(u >= 0))
            u = 0;
        if (u >= 1)
            u = 1;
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
    const double s = 1
        - std::exp(-7.48 * u)
            * (std::cos(8.065333223122277 * u) + 0.9274260335029678 * std::sin(8.065333223122277 * u));
    return s + clamp01((u - 0.85) / 0.15) * (1 - s);
}

QPointF MCPDesktopScene::cursorPoint(double t)
{
    static const QList<QVMotion::Key> keys { { 0.3, { 430, 130 } }, { 1.1, { 299.5, 294 } }, { 2.3, { 299.5, 294 } },
        { 2.95, { 298, 233 } }, { 4.1, { 298, 233 } }, { 4.7, { 465, 240 } }, { 7.1, { 465, 240 } },
        { 7.8, { 386, 170 } } };
    return QVMotion::sample(keys, t);
}

void MCPDesktopScene::paint(QPainter& p, MCPConnectKind kind, double t, bool dark)
{
    const Palette c = palette(kind, dark);
    const QString name = MCPConnectKinds::displayName(kind);
    const QString server = MCPConnectKinds::serverAddress();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(clamp01(t / 0.35) * (1 - clamp01(2 * (t - 10.4))));
    // The wallpaper; a Linux desktop has no application menu along its top.
    QLinearGradient wall(0, 0, 560, 320);
    wall.setColorAt(0, c.wallTop);
    wall.setColorAt(1, c.wallBottom);
    p.fillRect(QRectF(0, 0, 560, 320), wall);
    // The assistant's window grows out of its icon on the panel.
    if (t >= 1.55) {
        const double scale = 0.35 + 0.65 * spring((t - 1.55) / 0.6);
        const QPointF anchor = assistantIconCentre;
        p.save();
        p.translate(anchor);
        p.scale(scale, scale);
        p.translate(-anchor);
        p.setOpacity(p.opacity() * easeOut(4 * (t - 1.55)));
        const QRectF win(60, 30, 440, 240);
        KitPaint::shadow(p, KitPaint::rounded(win, 10), rgb(0, 0, 0, 0.28), 16, QPointF(0, 8));
        p.setClipPath(KitPaint::rounded(win, 10));
        p.fillRect(win, c.window);
        p.fillRect(QRectF(60, 30, 96, 240), c.sidebar);
        const double bars[] = { 54, 62, 44, 58, 40 };
        for (int i = 0; i < 5; ++i)
            roundFill(p, QRectF(74, 70 + i * 12, bars[i], 5), 2, KitPaint::withOpacity(c.soft, i == 0 ? 0.55 : 0.25));
        KitPaint::paintWindowButtons(p, QRectF(win.left(), win.top(), win.width(), 24), 8, KitPaint::withOpacity(c.soft, 0.7));
        // The chat area.
        const QPointF o(156, 52);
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
            const QRectF bubble(o.x() + 112, o.y() + (1 - spring(w)) * 150 + 14, 214, 38);
            roundFill(p, bubble, 10, c.bubble);
            const QFont f = font(8.5);
            text(p, bubble.adjusted(9, 7, -9, 0),
                QFontMetricsF(f).elidedText(firstPromptLine(kind), Qt::ElideRight, 196), f, c.ink);
            QFont link = f;
            link.setUnderline(true);
            text(p, bubble.adjusted(9, 20, -9, 0), server, link, kLink);
            p.restore();
        }
        const QString reply = kind == MCPConnectKind::claude
            ? translate(QStringLiteral("Certo! Aggiungo Quenvale come connettore personalizzato:"),
                QStringLiteral("Sure! Adding Quenvale as a custom connector:"))
            : translate(QStringLiteral("Certo! Creo l'app Quenvale in developer mode:"),
                QStringLiteral("Sure! Creating the Quenvale app in developer mode:"));
        const int shown = int(clamp01(t - 5.5) * reply.size());
        if (shown > 0) {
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
            p.scale(0.8 + 0.2 * a, 0.8 + 0.2 * a);
            const QRectF card(0, 0, 250, 44);
            roundFill(p, card, 9, c.cardBG, c.fieldLine, 1);
            roundFill(p, QRectF(9, 10, 24, 24), 6, rgb(20, 21, 22));
            text(p, QRectF(41, 9, 150, 14), QStringLiteral("Quenvale"), font(9.5, QFont::DemiBold), c.ink);
            text(p, QRectF(41, 23, 150, 12), QString(server).remove(QStringLiteral("https://")), font(8), c.soft);
            const double done = spring(2 * (t - 8));
            const QRectF control(250 - 9 - 70, 12, 70, 20);
            if (done <= 0) {
                p.fillPath(KitPaint::capsule(control), c.accent);
                text(p, control, translate(QStringLiteral("Collega"), QStringLiteral("Connect")),
                    font(9, QFont::DemiBold), c.onAccent, Qt::AlignCenter);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(c.ok);
                const double d = 14 * done;
                p.drawEllipse(QRectF(control.left() + 7 - d / 2, control.center().y() - d / 2, d, d));
                text(p, control.adjusted(18, 0, 0, 0),
                    translate(QStringLiteral("Collegato"), QStringLiteral("Connected")), font(9, QFont::DemiBold), c.ok,
                    Qt::AlignLeft | Qt::AlignVCenter);
            }
            p.restore();
        }
        // The input field.
        const bool pasted = t >= 3.6 && t < 4.9;
        const bool focused = t >= 3.05 && t < 4.9;
        const double h = pasted ? 64 : 46;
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
            if (focused && std::sin(9 * t) > 0)
                p.fillRect(QRectF(field.left() + 11, field.top() + 10, 1, 11), c.ink);
        }
        const QRectF send(field.right() - 27, field.bottom() - 26, 20, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(KitPaint::withOpacity(c.accent, pasted ? 1 : 0.35));
        p.drawEllipse(send);
        QPen arrow(c.onAccent, 1.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arrow);
        p.drawLine(send.center() + QPointF(0, 4), send.center() + QPointF(0, -4));
        p.drawLine(send.center() + QPointF(-3, -1), send.center() + QPointF(0, -4));
        p.drawLine(send.center() + QPointF(3, -1), send.center() + QPointF(0, -4));
        // The paste badge (Ctrl+V on this desktop).
        const double b = clamp01(4 * (t - 3.3)) * (1 - clamp01((t - 4.15) / 0.2));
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
        p.restore();
    }

    // The desktop's panel, as the onboarding draws it: the assistant's icon is lit while it starts and marked
    // running once started.
    const QList<std::optional<QImage>> images { ResourceBundle::shared().dockIcon(QStringLiteral("dock-notes")),
        ResourceBundle::shared().dockIcon(MCPConnectKinds::iconName(kind)),
        ResourceBundle::shared().dockIcon(QStringLiteral("dock-gmail")) };
    QList<DesktopPanelPaint::Icon> icons;
    for (const auto& image : images)
        icons.append({ image ? &*image : nullptr, 0, false });
    icons[1].light = 2 * pulse((t - 1.12) / 0.9);
    icons[1].running = t >= 1.2;
    DesktopPanelPaint::paint(p, panelRect(), panelMeasures(), icons);

    // Click ripples and the pointer.
    const QPointF cursor = cursorPoint(t);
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
    p.restore();
}

MCPDesktopAnimation::MCPDesktopAnimation(MCPConnectKind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_start(QDateTime::currentMSecsSinceEpoch())
{
    setFixedSize(560, 320);
    if (!fixedTime()) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer->start(16);
    }
}

std::optional<double>& MCPDesktopAnimation::fixedTime()
{
    static std::optional<double> time;
    return time;
}

void MCPDesktopAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = QVTheme(QVTheme::schemeOf(this)).isDark();
    const double t
        = fixedTime().value_or(std::fmod(double(QDateTime::currentMSecsSinceEpoch() - m_start) / 1000.0, 11.0));
    p.setClipPath(KitPaint::rounded(QRectF(rect()), 14));
    MCPDesktopScene::paint(p, m_kind, t, dark);
    p.setClipping(false);
    p.setPen(QPen(QVTheme(QVTheme::schemeOf(this)).divider(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14));
}

// ---- the card ----

namespace {

class Painted final : public QWidget {
public:
    using Fn = std::function<void(QPainter&, const QRectF&, bool dark)>;
    Painted(Fn fn, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_fn(std::move(fn))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_fn(p, QRectF(rect()), QVTheme(QVTheme::schemeOf(this)).isDark());
    }

private:
    Fn m_fn;
};

class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setToolTip(translate(QStringLiteral("Chiudi (Esc)"), QStringLiteral("Close (Esc)")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        p.setPen(Qt::NoPen);
        p.setBrush(cardColor(theme.isDark()));
        p.drawEllipse(QRectF(rect()));
        KitPaint::symbol(p, QStringLiteral("xmark"), QRectF(rect()).center(), 11, theme.textAt(0.64), 0.8);
    }
};

QLabel* label(const QString& s, const QFont& f, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

} // namespace

QWidget* makeMCPConnectGuideCard(MCPConnectKind kind, MCPConnectGuideOverlay& overlay, QWidget* parent)
{
    const QString name = MCPConnectKinds::displayName(kind);
    auto* card = new Painted(
        [](QPainter& p, const QRectF& r, bool dark) {
            const QPainterPath shape = KitPaint::rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 22);
            p.fillPath(shape, windowColor(dark));
            p.setPen(QPen(QVTheme(dark ? ColorScheme::dark : ColorScheme::light).divider(), 1));
            p.drawPath(shape);
        },
        parent);
    card->setFixedWidth(kCardWidth);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    if (const auto image = ResourceBundle::shared().dockIcon(MCPConnectKinds::iconName(kind))) {
        auto* icon = new Painted([img = *image](QPainter& p, const QRectF& r, bool) { p.drawImage(r, img); }, card);
        icon->setFixedSize(30, 30);
        header->addWidget(icon);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* title
        = label(translate(QStringLiteral("Collega Quenvale a ") + name, QStringLiteral("Connect Quenvale to ") + name),
            displayTitleFont(22), card);
    QLabel* subtitle = label(translate(QStringLiteral("Apri ") + name + QStringLiteral(", incolla con Ctrl+V e invia: ")
                                     + name + QStringLiteral(" ti guida nel collegamento."),
                                 QStringLiteral("Open ") + name + QStringLiteral(", paste with Ctrl+V and send: ")
                                     + name + QStringLiteral(" walks you through connecting.")),
        font(12), card);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    auto* badge = new Painted(
        [](QPainter& p, const QRectF& r, bool dark) {
            const QColor success = QVTheme(dark ? ColorScheme::dark : ColorScheme::light).success();
            p.fillPath(KitPaint::capsule(r), KitPaint::withOpacity(success, 0.13));
            KitPaint::symbol(p, QStringLiteral("checkmark"), QPointF(r.left() + 15, r.center().y()), 10, success, 0.8);
            text(p, r.adjusted(25, 0, 0, 0), translate(QStringLiteral("Copiato!"), QStringLiteral("Copied!")),
                font(12, QFont::DemiBold), success, Qt::AlignLeft | Qt::AlignVCenter);
        },
        card);
    badge->setFixedSize(QFontMetrics(font(12, QFont::DemiBold))
                            .horizontalAdvance(translate(QStringLiteral("Copiato!"), QStringLiteral("Copied!")))
            + 36,
        24);
    header->addWidget(badge);
    auto* close = new CloseButton(card);
    QObject::connect(close, &QAbstractButton::clicked, &overlay, &MCPConnectGuideOverlay::dismissRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addWidget(new MCPDesktopAnimation(kind, card), 0, Qt::AlignHCenter);

    auto* promptBlock = new QVBoxLayout;
    promptBlock->setSpacing(6);
    promptBlock->addWidget(
        label(translate(QStringLiteral("Il prompt negli appunti"), QStringLiteral("The prompt on your clipboard")),
            font(11, QFont::DemiBold), card));
    auto* scroll = new QScrollArea(card);
    scroll->setFixedHeight(76);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* promptBox = new Painted(
        [](QPainter& p, const QRectF& r, bool dark) { p.fillPath(KitPaint::rounded(r, 10), cardColor(dark)); });
    auto* promptLayout = new QVBoxLayout(promptBox);
    promptLayout->setContentsMargins(10, 10, 10, 10);
    QLabel* prompt
        = label(MCPConnectKinds::connectPrompt(kind, L10nState::shared().lang(), MCPConnectKinds::serverAddress()),
            KitPaint::monospacedFont(11, QFont::Normal), promptBox);
    prompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    promptLayout->addWidget(prompt);
    scroll->setWidget(promptBox);
    promptBox->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    promptBlock->addWidget(scroll);
    column->addLayout(promptBlock);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* again = new QVButton(
        translate(QStringLiteral("Copia di nuovo"), QStringLiteral("Copy again")), { ButtonLook::Style::soft });
    again->setAction([overlay = &overlay] { Q_EMIT overlay->copyAgainRequested(); });
    auto* open = new QVButton(
        translate(QStringLiteral("Apri ") + name, QStringLiteral("Open ") + name), { ButtonLook::Style::dark });
    open->setAction([kind] { MCPConnectKinds::openAssistant(kind); });
    buttons->addWidget(again);
    buttons->addWidget(open);
    column->addLayout(buttons);

    // Texts follow the scheme they are shown in.
    for (QLabel* l : { title, subtitle, prompt }) {
        l->setProperty("qvInk", l == title ? 1.0 : 0.64);
    }
    return card;
}

MCPConnectGuideOverlay::MCPConnectGuideOverlay(MCPConnectKind kind, QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // The card stands centred on the backdrop; in a window shorter or narrower than the card (a small screen, a
    // large scale) it scrolls, its buttons in reach.
    auto* stage = new QWidget;
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = makeMCPConnectGuideCard(kind, *this, stage);
    layout->addWidget(m_card, 0, Qt::AlignCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(stage);
    // The backdrop and the card's shadow are this widget's painting, seen through the area.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    stage->setAutoFillBackground(false);
    keepSlimScroller(m_scroll);
    for (QScrollBar* bar : { m_scroll->verticalScrollBar(), m_scroll->horizontalScrollBar() })
        connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    if (parent)
        setGeometry(parent->rect());
    // Escape anywhere in the host window closes the guide and goes no further.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &MCPConnectGuideOverlay::dismissRequested);
}

QRect MCPConnectGuideOverlay::cardRect() const
{
    return { m_card->mapTo(this, QPoint(0, 0)), m_card->size() };
}

SlotInventory MCPConnectGuideOverlay::slotInventory() const
{
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("MCPConnectGuideOverlay")
        .slot("dismissRequested", heard(&MCPConnectGuideOverlay::dismissRequested))
        .slot("copyAgainRequested", heard(&MCPConnectGuideOverlay::copyAgainRequested));
}

void MCPConnectGuideOverlay::resizeEvent(QResizeEvent*)
{
    m_scroll->setGeometry(rect());
}

void MCPConnectGuideOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = QVTheme(QVTheme::schemeOf(this)).isDark();
    p.fillRect(rect(), rgb(0, 0, 0, 0.32));
    KitPaint::shadow(p, KitPaint::rounded(QRectF(cardRect()), 22), rgb(0, 0, 0, dark ? 0.5 : 0.22), 30, QPointF(0, 16));
    // The labels take the scheme's text colour here, where the scheme is known.
    const QVTheme theme(QVTheme::schemeOf(this));
    for (QLabel* l : m_card->findChildren<QLabel*>()) {
        QPalette palette = l->palette();
        const double ink = l->property("qvInk").isValid() ? l->property("qvInk").toDouble() : 0.4;
        palette.setColor(QPalette::WindowText, theme.textAt(ink));
        if (l->palette().color(QPalette::WindowText) != palette.color(QPalette::WindowText))
            l->setPalette(palette);
    }
}

void MCPConnectGuideOverlay::mousePressEvent(QMouseEvent* event)
{
    if (!cardRect().contains(event->position().toPoint()))
        Q_EMIT dismissRequested();
}

// ---- the presenter ----

MCPGuidePresenter::MCPGuidePresenter(std::shared_ptr<Clipboard> clipboard, QObject* parent)
    : QObject(parent)
    , m_clipboard(std::move(clipboard))
{
    if (!m_clipboard) {
        qv::log(QStringLiteral("guida MCP: senza appunti, il prompt non viene copiato"));
        m_clipboard = Clipboard::makeNull();
    }
}

void MCPGuidePresenter::copyPrompt(MCPConnectKind kind)
{
    const QString prompt
        = MCPConnectKinds::connectPrompt(kind, L10nState::shared().lang(), MCPConnectKinds::serverAddress());
    m_clipboard->setText(prompt);
    ++m_copyTick;
}

void MCPGuidePresenter::present(MCPConnectKind kind, QWidget* host)
{
    copyPrompt(kind);
    m_kind = kind;
    QWidget* window = host ? host->window() : QApplication::activeWindow();
    if (window != m_host.data()) {
        teardown();
        m_host = window;
        if (window)
            window->installEventFilter(this);
    }
    delete m_overlay.data();
    if (m_host) {
        auto* overlay = new MCPConnectGuideOverlay(kind, m_host);
        connect(overlay, &MCPConnectGuideOverlay::dismissRequested, this, &MCPGuidePresenter::dismiss);
        connect(overlay, &MCPConnectGuideOverlay::copyAgainRequested, this, &MCPGuidePresenter::copyAgain);
        m_overlay = overlay;
        m_overlay->show();
        m_overlay->raise();
    }
    Q_EMIT changed();
}

void MCPGuidePresenter::dismiss()
{
    m_kind.reset();
    teardown();
    Q_EMIT changed();
}

void MCPGuidePresenter::copyAgain()
{
    if (!m_kind)
        return;
    copyPrompt(*m_kind);
    Q_EMIT changed();
}

void MCPGuidePresenter::teardown()
{
    if (m_overlay)
        m_overlay->deleteLater();
    m_overlay.clear();
    if (m_host)
        m_host->removeEventFilter(this);
    m_host.clear();
}

bool MCPGuidePresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host.data() && m_kind) {
        if (event->type() == QEvent::Close || event->type() == QEvent::Hide) {
            m_kind.reset();
            teardown();
            Q_EMIT changed();
        }
        if (event->type() == QEvent::Resize && m_overlay)
            m_overlay->setGeometry(m_host->rect());
    }
    return QObject::eventFilter(watched, event);
}
