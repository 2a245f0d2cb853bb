/*
 * Builds sample pictures of the agent card, the notch wings, the resting dot and the hint cards
 * from fixed states. scenes() and notchShots() return entries holding a name, a size and a
 * closure: sizes that depend on content are measured at once on throwaway views, while the widget
 * to draw is built when the closure runs. The closures hold the defaults and the scheduler by
 * reference, so both must outlive the lists. Placement is worked out in y-up points and turned to
 * Qt's y-down last. The Italian entries also change the shared interface language and carry a
 * second closure that restores it.
 */
#include "agent/hud/AgentHUDScenes.h"

#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentHUDGlass.h"
#include "agent/hud/AgentHUDState.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/hud/AgentRestingDot.h"
#include "agent/hud/CardFrameAnimation.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/NotchAlertOf.h"
#include "agent/hud/QVHintKind.h"
#include "agent/hud/SignedOutCard.h"
#include "agent/terminal/TerminalText.h"
#include "core/L10nState.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchOverlayView.h"
#include "platform/Clock.h"
#include "overlay/notch/NotchWingsLook.h"
#include "uikit/QVTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {
// Points, not pixels. Centred in the 360-wide scene, the notch starts at (360 - 185) / 2 = 87.5.
constexpr double screenWidth = 360, screenHeight = 60, notchWidth = 185, notchHeight = 32;

// The top edge of a screen with its black notch, for what shows at the notch to paint over.
class ScreenTop : public QWidget {
public:
    ScreenTop(ColorScheme scheme, double width, double height)
        : m_theme(scheme)
    {
        // The size is cut to whole points, so callers should pass whole sizes if nothing is to be
        // lost at the right or bottom edge.
        setFixedSize(int(width), int(height));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_theme.background());
        p.fillRect(QRectF(0, 0, width(), notchHeight), m_theme.surface());
        QPainterPath notch;
        // The shape starts 10 points above the widget, so its rounded top corners are clipped away
        // and only the bottom ones show. The visible height is still 32, since -10 + 42 = 32.
        notch.addRoundedRect(QRectF((width() - notchWidth) / 2, -10, notchWidth, notchHeight + 10), 10, 10);
        p.fillPath(notch, Qt::black);
    }

    // A y-up rectangle of the scene as a child's y-down geometry.
    [[nodiscard]] QRect childGeometry(const QRectF& r) const
    {
        // For example, in a scene 60 high a rect at y = 28 with height 32 gets the top 60 - 28 -
        // 32 = 0, flush with the upper edge. toRect then rounds to whole points.
        return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height()).toRect();
    }

private:
    QVTheme m_theme;
};

// The resting dot beside the notch, as the dot's window places it.
class RestingDotScene final : public ScreenTop {
public:
    RestingDotScene(ColorScheme scheme, AgentAlertKind kind)
        : ScreenTop(scheme, screenWidth, screenHeight)
    {
        // y-up screen points: the notch hangs from the top edge at y = screenHeight.
        const QRectF notch((screenWidth - notchWidth) / 2, screenHeight - notchHeight, notchWidth, notchHeight);
        // The scene is the dot's parent and deletes it. The kind is set before the view is first
        // painted.
        auto* dot = new AgentRestingDotView(this);
        dot->kind = kind;
        dot->setGeometry(childGeometry(AgentRestingDot::frameFor(notch)));
    }
};

constexpr double foldSceneWidth = 480, cardWidth = 400;

// The open wings beside the notch (y-up, in the scene) and where they draw their logo, in their own
// y-up coordinates.
QRectF wingsFrame(double sceneHeight)
{
    // The notch plus one full extra on either side, centred like the notch, so both share the same
    // middle whatever the extra is.
    const double width = notchWidth + 2 * NotchGeometry::kFullWingExtra;
    return QRectF((foldSceneWidth - width) / 2, sceneHeight - notchHeight, width, notchHeight);
}

std::optional<QRectF> wingLogo(const QRectF& wings)
{
    // Without a usable logo image the aspect is left out rather than computed, which also avoids
    // dividing by a zero height. The result can therefore be empty, and callers hand it on as it
    // is.
    const QImage logo = OverlayHelpers::overlayLogoImage();
    const std::optional<double> aspect = logo.isNull() || logo.height() <= 0
        ? std::nullopt
        : std::optional<double>(double(logo.width()) / logo.height());
    return NotchWingsLook::layout(QRectF(QPointF(0, 0), wings.size()), notchWidth, notchHeight,
        NotchGeometry::kFullWingExtra, NotchGeometry::kFullWingExtra, aspect)
        .logo;
}

// One frame of a notch card closing: folded into the wings (its logo landing on theirs) or closed
// into the bare notch (its logo fading where it is), at raw progress t of the movement, drawn as the
// presenter steps it.
class NotchCloseScene final : public ScreenTop {
public:
    // The scene is 40 points taller than the card, so with the card's top edge flush with the
    // scene's there is room below it. Card, wings and notch are all centred on the same vertical
    // line, and the close runs from the card's rect to one of the other two.
    NotchCloseScene(const UserDefaults& defaults, ColorScheme scheme, const AgentHUDScenes::Shot& shot,
        double cardHeight, bool intoWings, double t)
        : ScreenTop(scheme, foldSceneWidth, cardHeight + 40)
    {
        const double sceneHeight = cardHeight + 40;
        const QRectF card((foldSceneWidth - cardWidth) / 2, sceneHeight - cardHeight, cardWidth, cardHeight);
        const QRectF wings = wingsFrame(sceneHeight);
        const QRectF notch((foldSceneWidth - notchWidth) / 2, sceneHeight - notchHeight, notchWidth, notchHeight);
        const QRectF into = intoWings ? wings : notch;
        // build() returns a view without a parent. Giving it one hands over the ownership, and
        // Qt's setParent leaves a widget hidden, hence the explicit show.
        AgentHUDView* view = AgentHUDScenes::build(defaults, shot);
        view->setParent(this);
        view->show();
        // The logo's landing place is given only when folding into the wings. With no such place,
        // the morph has nowhere to fly the logo.
        const AgentHUDView::CloseMorph from { 0, 1, cardWidth, intoWings ? wingLogo(wings) : std::nullopt,
            into.height() };
        // The layout width is that of the place the card closes to, not the current width of the
        // shrinking frame, so it is the same at each value of t.
        view->setLayoutWidth(into.width());
        view->setAnswersAlpha(0);
        CardFrameAnimation movement(card, into, HUDCardPresenter::closeDuration, CardFrameAnimation::quarticEaseInOut);
        // A single step jumps from the start straight to the wanted moment: t = 0.4 advances by
        // 0.4 of the close duration. The lower bound keeps the step above zero, so t = 0 still
        // gives a frame of the movement.
        const CardFrameAnimation::Frame frame = movement.step(std::max(t * HUDCardPresenter::closeDuration, 0.0001));
        // The morph gets the raw progress of the same frame whose rect places the view below, so
        // content and outline belong to one instant.
        view->setCloseMorph(AgentHUDView::CloseMorph::at(frame.raw, from));
        view->setFixedSize(childGeometry(frame.rect).size());
        view->move(childGeometry(frame.rect).topLeft());
    }
};

// The wings showing the question alert again where the card folded into them.
class WingsAlertScene final : public ScreenTop {
public:
    WingsAlertScene(const UserDefaults& defaults, ColorScheme scheme, double cardHeight, Scheduler& scheduler)
        : ScreenTop(scheme, foldSceneWidth, cardHeight + 40)
    {
        // The scene height must match the one NotchCloseScene uses, or the wings would not stand
        // where the fold ends.
        const QRectF wings = wingsFrame(cardHeight + 40);
        auto* view = new NotchOverlayView(this, defaults, nullptr, Clock::system(), scheduler);
        view->notchWidth = notchWidth;
        view->notchHeight = notchHeight;
        // In the view's own coordinates, hence the zero origin; the place in the scene comes from
        // setGeometry below.
        view->wingsFrame = QRectF(QPointF(0, 0), wings.size());
        view->agentAlert = NotchAlert::question;
        // A picture is a single still frame, so the alert is asked for without motion.
        view->alertReduceMotion = true;
        view->setGeometry(childGeometry(wings));
    }
};
// A hint card as it stands beside the bar: on the desk's colour of the scheme, the card centred at its
// measured size.
class HintCardScene final : public QWidget {
public:
    HintCardScene(const UserDefaults& defaults, ColorScheme scheme, const QVHintKind& kind)
        : m_fill(scheme == ColorScheme::dark ? QColor(42, 43, 46) : QColor(216, 210, 198))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* card = new AgentHUDView(defaults, AgentHUDView::Style::offscreen, this);
        card->setRender(kind.render());
        card->setExpanded(true);
        card->setAnswersAlpha(1);
        // scenes() measures with the same function to size the scene, adding 40 points each way,
        // so the centred card keeps about 20 points of desk colour on each side.
        card->setFixedSize(SignedOutCard::measureCard(defaults, kind).toSize());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(card, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_fill); }

private:
    QColor m_fill;
};

} // namespace

namespace AgentHUDScenes {

// The sample cards by name, each with its render and, where it matters, the style, whether it is
// expanded and the selected option. The names are also keys: scenes() looks up "notch-question"
// for the closing pictures, and renaming that entry would make those pictures vanish without an
// error.
QList<Shot> shots()
{
    // Carries a reason, so this picture also covers the longer hint that renderHUD builds for a
    // destructive request.
    const auto destructive = AgentHUDState::waitingPermission("s", "r", "iTerm 1", "Bash", "rm -rf ~/progetti/vecchio",
        true, QStringLiteral("cancella file in modo ricorsivo/forzato (rm) fuori da una cartella temporanea"));
    auto waitingIdle = renderHUD(AgentHUDState::waitingIdle("s", "tmux %3"), false);
    // renderHUD has no branch that fills the reply row, so it is put on the finished render. The
    // flag differs between this reply and the next one to cover both looks of the row.
    waitingIdle.reply = AgentHUDRender::ReplyRow { QStringLiteral("no, usa la cartella build"), false };
    auto typedReply = renderHUD(AgentHUDState::waitingQuestion("s", "r", "kitty 1", "Quale cartella uso?", {}), false);
    typedReply.reply = AgentHUDRender::ReplyRow { QStringLiteral("build"), true };
    const auto longDone = AgentHUDState::done("s", "iTerm 2",
        QStringLiteral("Ho aggiornato il parser dei comandi e aggiunto i test che mancavano"),
        QStringLiteral("Ho aggiornato il parser dei comandi, aggiunto i test che mancavano e corretto il caso "
                       "delle virgolette annidate. Tutti i test passano."));
    // The first option keeps its asterisks on purpose of the sample: the picture shows what the
    // notch card makes of marked-up option text.
    const auto notchQuestion = AgentHUDState::waitingQuestion("s", "r", "tmux %3",
        "Vuoi che usi la cartella build o dist per l'output?", { "**build**", "dist", "Lascia decidere a me" });
    // Where renderHUD gets true, the card also has the next button: question-options shows build,
    // dist, out and then next. The notch entries take their render from notchCardRender instead,
    // with a request key as second argument.
    return {
        { "connect", renderHUD(AgentHUDState::connectPrompt("s", "iTerm 1", AgentKind::claude), false) },
        { "idle", renderHUD(AgentHUDState::idle("s", "iTerm 1"), false) },
        { "working", renderHUD(AgentHUDState::working("s", "tmux %3"), false) },
        { "question-options",
            renderHUD(AgentHUDState::waitingQuestion(
                          "s", "r", "tmux %3", "Quale cartella uso per l'output?", { "build", "dist", "out" }),
                true),
            AgentHUDView::Style::offscreen, true, 0 },
        { "question-open", typedReply },
        { "permission",
            renderHUD(
                AgentHUDState::waitingPermission("s", "r", "iTerm 1", "Bash", "npm run build", false, std::nullopt),
                false),
            AgentHUDView::Style::offscreen, true, 0 },
        { "permission-collapsed",
            renderHUD(
                AgentHUDState::waitingPermission("s", "r", "iTerm 1", "Bash", "npm test", false, std::nullopt), false),
            AgentHUDView::Style::offscreen, false },
        { "destructive", renderHUD(destructive, true) },
        { "waiting-idle-reply", waitingIdle },
        { "done", renderHUD(AgentHUDState::done("s", "iTerm 1", "Test verdi", std::nullopt), false) },
        { "done-expanded", renderHUD(longDone, false) },
        { "notch-permission",
            notchCardRender(
                AgentHUDState::waitingPermission("s", "r", "l", "Bash", "rm -rf build…", false, std::nullopt),
                QStringLiteral("req:r"), std::nullopt, false, false, std::nullopt, std::nullopt),
            AgentHUDView::Style::notch },
        { "notch-question",
            notchCardRender(notchQuestion, QStringLiteral("req:q"), std::nullopt, true, true,
                QStringLiteral("Dimmi quale opzione scegli."), std::nullopt),
            AgentHUDView::Style::notch, true, 1 },
        { "hint-signed-out", QVHintKind::signedOut(true).render() },
        { "hint-welcome", QVHintKind::benvenuto().render() },
        { "hint-ready", QVHintKind::pronto().render() },
        { "hint-onboarding-green", QVHintKind::onboarding(QStringLiteral("Microfono pronto"), true).render() },
        { "hint-onboarding-pink",
            QVHintKind::onboarding(QStringLiteral("Tieni premuto Alt e parla"), false, QStringLiteral("Alt"))
                .render() },
    };
}

// Makes a view with no parent, so the caller owns it: the measuring code wraps it in a unique_ptr,
// the scene closures pass it on. Content, expansion and selection are set before measuring, so the
// size is that of the card in its final state.
AgentHUDView* build(const UserDefaults& defaults, const Shot& shot)
{
    auto* view = new AgentHUDView(defaults, shot.style);
    view->setRender(shot.render);
    view->setExpanded(shot.expanded);
    view->setAnswersAlpha(1);
    // The selection moves by steps while selected is a zero-based index: counting from a fresh
    // view with nothing selected, option 0 takes one step and option 1 takes two.
    if (shot.selected)
        view->moveSelection(*shot.selected + 1);
    QSizeF size = view->fittingSize();
    // Notch cards get a set width, the same 400 as cardWidth in the closing scenes, so the card
    // there starts from the shape shown here. The height stays the fitted one.
    if (shot.style == AgentHUDView::Style::notch)
        size.setWidth(400);
    view->setFixedSize(size.toSize());
    return view;
}

// Lists the scenes in groups: sample cards, resting dots, the closing notch card and hint cards.
// Each closure copies its shot or kind, because the lists it came from are gone by the time it
// runs.
QList<UIShots::Scene> scenes(const UserDefaults& defaults, Scheduler& scheduler)
{
    QList<UIShots::Scene> list;
    for (const Shot& shot : shots()) {
        // This view is built only to be measured and is deleted at the end of the statement. The
        // closure builds a fresh one per call and ignores the scheme, which build() does not take.
        const QSize size = std::unique_ptr<AgentHUDView>(build(defaults, shot))->size();
        list.append({ QStringLiteral("agent-") + shot.name, size.width() + 40.0, size.height() + 40.0,
            [&defaults, shot](ColorScheme) { return build(defaults, shot); } });
    }
    // Only question and permission alerts rest as the dot.
    for (const AgentAlertKind kind : { AgentAlertKind::question, AgentAlertKind::permission })
        list.append({ QStringLiteral("agent-resting-dot-") + agentAlertKindRawValue(kind), screenWidth, screenHeight,
            [kind](ColorScheme scheme) -> QWidget* { return new RestingDotScene(scheme, kind); } });
    // The two ways a notch card goes: folded back into the wings that show its alert again, the logo
    // flying onto theirs, or closed into the bare notch, the logo fading in its place.
    for (const Shot& shot : shots()) {
        // The question card alone is used for the closing pictures, matching the question alert
        // the wings show afterwards.
        if (shot.name != QLatin1String("notch-question"))
            continue;
        const double cardHeight = std::unique_ptr<AgentHUDView>(build(defaults, shot))->height();
        // Six moments in two ways give twelve scenes. The number is padded to three digits so that
        // names sort in order of time: agent-notch-fold-020 comes before agent-notch-fold-100.
        for (const int percent : { 0, 20, 40, 60, 80, 100 }) {
            for (const bool intoWings : { true, false })
                list.append({ QStringLiteral("agent-notch-%1-%2")
                                  .arg(intoWings ? QStringLiteral("fold") : QStringLiteral("close"))
                                  .arg(percent, 3, 10, QLatin1Char('0')),
                    foldSceneWidth, cardHeight + 40,
                    [&defaults, shot, cardHeight, intoWings, percent](ColorScheme scheme) {
                        // The divisor is a double on purpose of the result: with integers, all
                        // moments below 100 would become 0.
                        return new NotchCloseScene(defaults, scheme, shot, cardHeight, intoWings, percent / 100.0);
                    } });
        }
        // Same scene size as the folding frames, so this picture can follow the one at 100 percent
        // with the wings in the same place.
        list.append({ QStringLiteral("agent-notch-fold-wings"), foldSceneWidth, cardHeight + 40,
            [&defaults, cardHeight, &scheduler](
                ColorScheme scheme) { return new WingsAlertScene(defaults, scheme, cardHeight, scheduler); } });
    }
    // A notch card a fifth of the way into its close: the content fading, the logo on its way.
    for (const Shot& shot : shots()) {
        if (shot.name != QLatin1String("notch-question"))
            continue;
        const QSize size = std::unique_ptr<AgentHUDView>(build(defaults, shot))->size();
        list.append({ QStringLiteral("agent-notch-closing"), size.width() + 40.0, size.height() + 40.0,
            [&defaults, shot](ColorScheme) -> QWidget* {
                AgentHUDView* view = build(defaults, shot);
                // The logo's target and the final height are plain numbers here, since this scene
                // has no wings to ask. The view keeps its full size, so the picture shows what the
                // morph alone does to the content.
                const AgentHUDView::CloseMorph from { 0, 1, double(view->width()), QRectF(14, 6, 20, 20), 32 };
                view->setCloseMorph(AgentHUDView::CloseMorph::at(0.2, from));
                return view;
            } });
    }
    // The word becomes part of the scene's name. The array is local, so the closures below copy
    // the kind out of it.
    const std::pair<const char*, QVHintKind> hints[] = { { "benvenuto", QVHintKind::benvenuto() },
        { "pronto", QVHintKind::pronto() }, { "disconnesso", QVHintKind::signedOut(true) } };
    for (const auto& [word, kind] : hints) {
        const QSizeF card = SignedOutCard::measureCard(defaults, kind);
        list.append({ QStringLiteral("hint-") + QLatin1String(word), card.width() + 40, card.height() + 40,
            [&defaults, kind](ColorScheme scheme) -> QWidget* { return new HintCardScene(defaults, scheme, kind); } });
    }
    return list;
}

} // namespace AgentHUDScenes

namespace {
// The notch group's pictures: y-up points on a plain backdrop, as the card and the wings place themselves.
constexpr double openSceneWidth = 600, openBelow = 28, openMinWidth = 345;

// A plain colour under the pictures, and the black hardware notch standing on it.
class ShotFill final : public QWidget {
public:
    // Takes a rect that may lie on half points. A notch at x = 147.5 and 185 wide ends at 332.5,
    // so the widget covers the whole points from 147 to 333. The -1 is there because QRect's
    // second corner is inclusive.
    ShotFill(QWidget* parent, QColor colour, QRectF frame)
        : QWidget(parent)
        , m_colour(colour)
    {
        // Half points stay half points: the widget covers the whole points around the rect.
        const QRect outer(QPoint(int(std::floor(frame.left())), int(std::floor(frame.top()))),
            QPoint(int(std::ceil(frame.right())) - 1, int(std::ceil(frame.bottom())) - 1));
        // The wanted rect relative to the widget, 0.5 from its left edge in the example above. It
        // has to be shifted because painting happens in the widget's own coordinates.
        m_inner = frame.translated(-outer.topLeft());
        setGeometry(outer);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(m_inner, m_colour); }

private:
    QColor m_colour;
    QRectF m_inner;
};

QColor backdropColour(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor::fromRgbF(0.11f, 0.11f, 0.13f) : QColor::fromRgbF(0.93f, 0.91f, 0.87f);
}

// The backdrop of a picture and the y-up → y-down turn of the rects placed on it.
struct Backdrop {
    QWidget* widget;
    double height;

    // The fill is the first child and so lies beneath what is added later: Qt stacks siblings in
    // the order they are created. The struct never deletes the widget; the closures return it, and
    // whoever receives it owns it with all its children.
    Backdrop(ColorScheme scheme, double width, double height)
        : widget(new QWidget)
        , height(height)
    {
        widget->setFixedSize(int(width), int(height));
        (void)new ShotFill(widget, backdropColour(scheme), QRectF(0, 0, width, height));
    }
    [[nodiscard]] QRectF down(const QRectF& up) const
    {
        // A rect touching the upper edge, such as y = 118 and height 32 in a scene 150 high, comes
        // out with its top at 0.
        return QRectF(up.x(), height - up.y() - up.height(), up.width(), up.height());
    }
    void notch(QPointF origin) const
    {
        (void)new ShotFill(widget, Qt::black, down(QRectF(origin, QSizeF(notchWidth, notchHeight))));
    }
    void wings(const UserDefaults& defaults, QPointF origin, AgentAlertKind kind, Scheduler& scheduler) const
    {
        const QRectF frame = down(QRectF(origin, QSizeF(notchWidth + 2 * NotchGeometry::kFullWingExtra, notchHeight)));
        auto* view = new NotchOverlayView(widget, defaults, nullptr, Clock::system(), scheduler);
        view->notchWidth = notchWidth;
        view->notchHeight = notchHeight;
        // A widget can only sit on whole points, so it starts at the floor and the remainder moves
        // inside. With a left edge of 99.5 the view stands at 99, the wings begin 0.5 within it,
        // and the width is rounded up to hold them.
        const double left = std::floor(frame.left());
        view->wingsFrame = QRectF(QPointF(frame.left() - left, 0), frame.size());
        view->agentAlert = notchAlertOf(kind);
        view->alertReduceMotion = true;
        view->setGeometry(int(left), int(frame.top()), int(std::ceil(frame.right() - left)), int(frame.height()));
        view->update();
    }
    // A notch card in the rect (y-up, whole points) with the resting bar's glass.
    [[nodiscard]] AgentHUDView* card(const UserDefaults& defaults, const QRectF& up, const AgentHUDRender& render) const
    {
        // The backdrop's widget owns the view. The pointer is returned so that the caller can
        // still set the morph, the layout width or the transparency of the content.
        auto* view = new AgentHUDView(defaults, AgentHUDView::Style::notch, widget);
        view->setGlass(AgentHUDGlass::restingBar(defaults));
        view->setRender(render);
        view->setGeometry(down(up).toRect());
        return view;
    }
};

double nearest(double x)
{
    // Halves go away from zero, so 380.5 becomes 381.
    return std::round(x);
}

// What one open card shows. openCards() fills it by position, leaving out trailing fields, so the
// order of the fields matters and a new one belongs at the end with a default.
struct OpenCard {
    AgentHUDState state;
    // With no summary, notchCardRender is given an empty optional; the long command card uses
    // this.
    std::optional<QString> summary;
    bool revealed = false;
    std::optional<AgentHUDRender::ReplyRow> reply;
    std::optional<QString> hint;
    // Puts the pointer over the copy control of the reply row. It has an effect only when the
    // laid-out card has that control.
    bool hoverCopy = false;
};

// The open card laid out as the notch shows it: expanded, answers shown, at least 345 points wide.
std::unique_ptr<AgentHUDView> openCardView(const UserDefaults& defaults, const OpenCard& open)
{
    auto view = std::make_unique<AgentHUDView>(defaults, AgentHUDView::Style::notch);
    view->setGlass(AgentHUDGlass::restingBar(defaults));
    // The key is a placeholder word, as these pictures answer no real request.
    view->setRender(
        notchCardRender(open.state, QStringLiteral("k"), open.summary, open.revealed, false, open.hint, open.reply));
    view->setExpanded(true);
    view->setAnswersAlpha(1);
    const QSizeF fitting = view->fittingSize();
    // The fitted width is rounded up, so the text does not lose a fraction of a point, and then
    // raised to the minimum: a card fitting in 310.2 points becomes 345 wide.
    const double width = std::max(std::ceil(fitting.width()), openMinWidth);
    view->setLayoutWidth(width);
    view->setFixedSize(int(width), int(std::ceil(fitting.height())));
    // The hover comes after the size is fixed, because it aims at the centre of an area of the
    // laid-out card. If no area has this id, nothing is hovered.
    if (open.hoverCopy) {
        for (const auto& area : view->hitAreas())
            if (area.id == QLatin1String("reply.copy"))
                view->updateHover(area.rect.center());
    }
    return view;
}

QWidget* openCardScene(const UserDefaults& defaults, ColorScheme scheme, const OpenCard& open)
{
    // Built first because its height decides the backdrop's. That sum must stay equal to the one
    // in openHeight(), which gives the size stated for the same picture.
    std::unique_ptr<AgentHUDView> view = openCardView(defaults, open);
    const Backdrop backdrop(scheme, openSceneWidth, view->height() + openBelow);
    view->setParent(backdrop.widget);
    // Centred on a whole point: a card 345 wide goes to (600 - 345) / 2 = 127.5, rounded to 128.
    // It hangs from the top edge, leaving openBelow free underneath.
    view->move(int(nearest((openSceneWidth - view->width()) / 2)), 0);
    // The backdrop's widget has owned the view since setParent, so the unique_ptr must let go, or
    // the view would be deleted on return. The show undoes the hiding that setParent does.
    view.release()->show();
    return backdrop.widget;
}

QString italianLongCommand()
{
    // Forty numbered builds, then a removal and a deploy: 42 commands joined into one line, long
    // enough to test how the card copes with its text.
    QStringList pieces;
    for (int n = 1; n <= 40; ++n)
        pieces.append(QStringLiteral("npm run build:pacchetto-%1 --filter=@quenvale/app").arg(n));
    return pieces.join(QStringLiteral(" && "))
        + QStringLiteral(" && rm -rf dist/vecchia && wrangler deploy --env anteprima");
}

// Where the notch pictures of a card leaving or closing place things (y-up, in a 600 × 150 scene).
constexpr QRectF openRect(60, 38, 480, 112);
// With equal margins of 159.5 the wings span 600 - 319 = 281 points, the width at which the
// leaving card arrives. A change to the wing extra would need a new x here.
constexpr QRectF wingsRect(159.5, 118, notchWidth + 2 * NotchGeometry::kFullWingExtra, notchHeight);
// The notch centred and flush with the top: (600 - 185) / 2 = 207.5 and 150 - 32 = 118.
constexpr QPointF frameNotch(207.5, 118);
constexpr AgentAlertKind notchAlerts[] = { AgentAlertKind::done, AgentAlertKind::question, AgentAlertKind::permission };

QString schemeSuffix(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light");
}

// The wings beside the notch with each alert.
void appendWingAlerts(
    QList<AgentHUDScenes::NotchShot>& list, const UserDefaults& defaults, ColorScheme scheme, Scheduler& scheduler)
{
    for (const AgentAlertKind kind : notchAlerts)
        list.append({ QStringLiteral("notch-avviso-") + agentAlertKindRawValue(kind) + schemeSuffix(scheme), 480, 72,
            scheme, [&defaults, scheme, kind, &scheduler] {
                const Backdrop backdrop(scheme, 480, 72);
                // Centred in the 480-wide scene and flush with its top, since 72 - 32 = 40. The
                // wings begin 48 points further left and are added second, so they lie over the
                // notch.
                backdrop.notch({ 147.5, 40 });
                backdrop.wings(defaults, { 99.5, 40 }, kind, scheduler);
                return backdrop.widget;
            } });
}

// The card leaving for the notch, half way and arrived (as the wings with each alert).
void appendLeaving(
    QList<AgentHUDScenes::NotchShot>& list, const UserDefaults& defaults, ColorScheme scheme, Scheduler& scheduler)
{
    const auto leaving = AgentHUDState::waitingQuestion("s", "r", "T", "Procedo?", { "Sì", "No" });
    for (const AgentAlertKind kind : notchAlerts) {
        // Two phases for each of three alerts make six pictures per scheme. The alert changes only
        // the arrived one; half way, the card is drawn the same for all three and just the name
        // differs.
        for (const auto& [phase, p] : { std::pair { "meta", 0.5 }, std::pair { "arrivo", 1.0 } }) {
            list.append({ QStringLiteral("notch-uscita-%1-%2").arg(QLatin1String(phase), agentAlertKindRawValue(kind))
                    + schemeSuffix(scheme),
                600, 150, scheme, [&defaults, scheme, kind, p, leaving, &scheduler] {
                    const Backdrop backdrop(scheme, 600, 150);
                    backdrop.notch(frameNotch);
                    if (p < 1) {
                        // From 480 × 112 at the start to 281 × 32 at the end. At p = 0.5 the width
                        // is 380.5, rounded to 381, and the height 72; the left edge is 109.5,
                        // rounded to 110, and the bottom 150 - 72 = 78.
                        const double width = nearest(480 - 199 * p), height = nearest(112 - 80 * p);
                        AgentHUDView* card
                            = backdrop.card(defaults, QRectF(nearest((600 - width) / 2), 150 - height, width, height),
                                notchCardRender(leaving, QStringLiteral("k"), QStringLiteral("Chiede se procedere."),
                                    false, false, std::nullopt, std::nullopt));
                        // Half way the content is fully transparent, leaving the card's bare
                        // shape.
                        card->setContentAlpha(0);
                    } else {
                        // On arrival there is no card any more: the wings take its place.
                        backdrop.wings(defaults, wingsRect.topLeft(), kind, scheduler);
                    }
                    return backdrop.widget;
                } });
        }
    }
}

// The open card closing into the notch, at points of the morph.
void appendClosing(QList<AgentHUDScenes::NotchShot>& list, const UserDefaults& defaults, ColorScheme scheme)
{
    const auto closing = AgentHUDState::done("s", "T", QStringLiteral("Fatto."), std::nullopt);
    // The points lie closer together at the start, 0.08 apart up to 0.32, and become sparse
    // afterwards.
    for (const double p : { 0.0, 0.08, 0.16, 0.24, 0.32, 0.5, 0.8 }) {
        // The name holds whole percents, cut and not rounded. A new point should be checked for
        // this: 0.29 * 100 is slightly below 29 in a double and would be named 028.
        list.append({ QStringLiteral("notch-chiusura-%1").arg(int(p * 100), 3, 10, QLatin1Char('0'))
                + schemeSuffix(scheme),
            600, 150, scheme, [&defaults, scheme, p, closing] {
                const Backdrop backdrop(scheme, 600, 150);
                const AgentHUDView::CloseMorph from { 0, 1, openRect.width(), wingLogo(wingsRect), wingsRect.height() };
                // The morph's own progress drives the rect as well, so the outline and the content
                // move together. Using p directly would tie the outline to the raw time instead.
                const double e = AgentHUDView::CloseMorph::at(p, from).p;
                // Plain interpolation of the four values from openRect at 0 to wingsRect at 1.
                // Both rects end at y = 150 (38 + 112 and 118 + 32), so the top edge stays on the
                // screen's edge throughout.
                const QRectF moved(openRect.x() + (wingsRect.x() - openRect.x()) * e,
                    openRect.y() + (wingsRect.y() - openRect.y()) * e,
                    openRect.width() + (wingsRect.width() - openRect.width()) * e,
                    openRect.height() + (wingsRect.height() - openRect.height()) * e);
                // Rounded outwards, since card() needs whole points and rounding inwards would cut
                // the edge of the moving card.
                const QRectF whole(QPointF(std::floor(moved.left()), std::floor(moved.top())),
                    QPointF(std::ceil(moved.right()), std::ceil(moved.bottom())));
                AgentHUDView* card = backdrop.card(defaults, whole,
                    notchCardRender(closing, QStringLiteral("k"),
                        QStringLiteral("Ha aggiornato il ponte degli agenti e i test sono verdi."), false, false,
                        std::nullopt, std::nullopt));
                card->setLayoutWidth(wingsRect.width());
                card->setCloseMorph(AgentHUDView::CloseMorph::at(p, from));
                // Placed after the card, unlike in the leaving pictures, so that the black notch
                // covers the card where they overlap.
                backdrop.notch(frameNotch);
                return backdrop.widget;
            } });
    }
}

// The open card in each content state, by file name stem.
QList<std::pair<QString, OpenCard>> openCards()
{
    // Returns thirteen cards: three kinds of alert with a short and a long summary each, then
    // seven variations on the question card.
    const auto doneOpen
        = AgentHUDState::done("s", "Terminale 1", QStringLiteral("Ho aggiornato il ponte…"), std::nullopt);
    const auto questionOpen = AgentHUDState::waitingQuestion(
        "s", "r", "Terminale 1", "Procedo con la migrazione del database?", { "Sì, procedi", "No, aspetta" });
    const auto permissionOpen
        = AgentHUDState::waitingPermission("s", "r", "Terminale 1", "Bash", "npm run build", false, std::nullopt);
    const struct {
        const char* word;
        AgentHUDState state;
        QString brief, full;
    } kinds[] = {
        { "finito", doneOpen, QStringLiteral("Ha aggiornato il ponte degli agenti e i test sono verdi."),
            QStringLiteral("Ha aggiornato il ponte degli agenti, spostato il riassunto nella card aperta e "
                           "sistemato il clic per tipo di evento. I test unitari sono verdi, restano da guardare gli "
                           "scatti in chiaro e in scuro prima del rilascio.") },
        { "domanda", questionOpen, QStringLiteral("Chiede se procedere con la migrazione del database."),
            QStringLiteral("Chiede se procedere con la migrazione del database di produzione adesso oppure aspettare "
                           "la finestra di manutenzione di stanotte, perché la tabella degli utenti verrà bloccata per "
                           "circa due minuti.") },
        { "permesso", permissionOpen, QStringLiteral("Vuole usare Bash: npm run build."),
            QStringLiteral("Vuole usare Bash per eseguire la build completa del sito, cancellare la cartella dist "
                           "generata ieri e ricaricare i file statici sul worker di anteprima, così da verificare le "
                           "pagine prima del deploy.") },
    };
    QList<std::pair<QString, OpenCard>> cards;
    // Naming just the state and the summary leaves the rest at the defaults: choices not revealed,
    // no reply, no hint and no hover.
    for (const auto& kind : kinds) {
        cards.append(
            { QStringLiteral("notch-aperta-%1-corto").arg(QLatin1String(kind.word)), { kind.state, kind.brief } });
        cards.append(
            { QStringLiteral("notch-aperta-%1-lungo").arg(QLatin1String(kind.word)), { kind.state, kind.full } });
    }
    // The sample replies pass through the terminal text function first, so the rows show what it
    // leaves of them.
    const QString shortReply
        = sanitizeTerminalText(QStringLiteral("Aspetta stanotte, prima fai il backup della tabella utenti"), false);
    // Four repeats make the reply long enough to wrap, which is what the last card of the list is
    // for.
    const QString longReply = sanitizeTerminalText(
        QStringLiteral("una risposta dettata lunga che va a capo ").repeated(4) + QStringLiteral("e finisce qui"),
        false);
    const QString question = QStringLiteral("Chiede se procedere con la migrazione del database.");
    const AgentHUDRender::ReplyRow typed { shortReply, true }, offered { shortReply, false };
    // The state and the summary stay the same throughout, so the pictures differ only in the
    // revealed choices, the reply row, the hover and the hint. The copied case takes its hint from
    // clipboardFallbackHint.
    cards.append({
        { QStringLiteral("notch-aperta-domanda-scelte"), { questionOpen, question, true } },
        { QStringLiteral("notch-aperta-risposta-scritta"), { questionOpen, question, false, typed } },
        { QStringLiteral("notch-aperta-risposta-non-scritta"), { questionOpen, question, false, offered } },
        { QStringLiteral("notch-aperta-risposta-non-scritta-hover"),
            { questionOpen, question, false, offered, std::nullopt, true } },
        { QStringLiteral("notch-aperta-risposta-non-scritta-copiata"),
            { questionOpen, question, false, offered, clipboardFallbackHint(questionOpen, AgentKind::claude) } },
        { QStringLiteral("notch-aperta-risposta-con-scelte"), { questionOpen, question, true, offered } },
        { QStringLiteral("notch-aperta-risposta-lunga"),
            { questionOpen, question, true, AgentHUDRender::ReplyRow { longReply, false } } },
    });
    return cards;
}

double openHeight(const UserDefaults& defaults, const OpenCard& open)
{
    // Lays out a whole card just to read its height; the view is gone when the statement ends. The
    // text is measured in whatever language is set at this moment.
    return double(openCardView(defaults, open)->height()) + openBelow;
}

void appendOpenCards(QList<AgentHUDScenes::NotchShot>& list, const UserDefaults& defaults, ColorScheme scheme,
    const QList<std::pair<QString, OpenCard>>& cards)
{
    // The height is taken now but the card is built later, when the closure runs, so both must
    // happen in the same interface language for them to agree.
    for (const auto& [name, open] : cards)
        list.append({ name + schemeSuffix(scheme), openSceneWidth, openHeight(defaults, open), scheme,
            [&defaults, scheme, open] { return openCardScene(defaults, scheme, open); } });
}

// The long command and the dots speak Italian; the interface language comes back after each.
class InItalian {
public:
    // Wraps a closure so that it notes the current language, switches to Italian and then builds.
    // The language is read when the wrapper runs, not when it is made, and Italian remains set
    // after the return, so that the widget can still be drawn in it.
    [[nodiscard]] std::function<QWidget*()> build(std::function<QWidget*()> build) const
    {
        return [previous = m_previous, build = std::move(build)] {
            *previous = L10nState::shared().lang();
            L10nState::shared().setLang(QStringLiteral("it"));
            return build();
        };
    }
    // Must run after the matching build and before the next one. All entries share one slot: two
    // builds in a row would record Italian as the language to return to, and the user's own would
    // be lost.
    [[nodiscard]] std::function<void()> back() const
    {
        return [previous = m_previous] { L10nState::shared().setLang(*previous); };
    }
    // Measuring is over at once, so this switches and restores by itself and leaves the shared
    // slot alone. Without it the stated height would be that of the text in the current language.
    [[nodiscard]] static double openHeightInItalian(const UserDefaults& defaults, const OpenCard& open)
    {
        const QString lang = L10nState::shared().lang();
        L10nState::shared().setLang(QStringLiteral("it"));
        const double height = openHeight(defaults, open);
        L10nState::shared().setLang(lang);
        return height;
    }

private:
    // Shared and not a plain member because the closures outlive this object, which is a local of
    // notchShots().
    std::shared_ptr<QString> m_previous = std::make_shared<QString>();
};

// The open card asking to run a long command, and the resting dot of the alerts that wait for the user.
void appendInItalian(
    QList<AgentHUDScenes::NotchShot>& list, const UserDefaults& defaults, ColorScheme scheme, const InItalian& italian)
{
    const QString s = schemeSuffix(scheme);
    // A destructive request with neither reason nor summary, so the command itself has to fill the
    // card.
    const OpenCard command {
        AgentHUDState::waitingPermission("s", "r", "T", "Bash", italianLongCommand(), true, std::nullopt), std::nullopt
    };
    list.append({ QStringLiteral("notch-aperta-permesso-comando-lungo") + s, openSceneWidth,
        InItalian::openHeightInItalian(defaults, command), scheme,
        italian.build([&defaults, scheme, command] { return openCardScene(defaults, scheme, command); }),
        italian.back() });
    for (const AgentAlertKind kind : { AgentAlertKind::question, AgentAlertKind::permission })
        list.append({ QStringLiteral("notch-puntino-") + agentAlertKindRawValue(kind) + s, 480, 44, scheme,
            italian.build([scheme, kind] {
                const Backdrop backdrop(scheme, 480, 44);
                // A whole 148 here, not the exact centre 147.5, with the top flush because 44 - 32
                // = 12. The dot below is placed from the same numbers, and the two must change
                // together.
                backdrop.notch({ 148, 12 });
                auto* dot = new AgentRestingDotView(backdrop.widget);
                dot->kind = kind;
                dot->setGeometry(
                    backdrop.down(AgentRestingDot::frameFor(QRectF(148, 12, notchWidth, notchHeight))).toRect());
                dot->update();
                return backdrop.widget;
            }),
            italian.back() });
}
} // namespace

namespace AgentHUDScenes {

// Gives 32 pictures per scheme: 3 wing alerts, 6 leaving, 7 closing, 13 open cards and 3 in
// Italian, so 64 in all. The scheme's suffix keeps their names apart.
QList<NotchShot> notchShots(const UserDefaults& defaults, Scheduler& scheduler)
{
    // Built once and used for both schemes; the entries copy the cards they need.
    const auto cards = openCards();
    // One object for both schemes, so all the Italian entries share the same remembered language.
    const InItalian italian;
    QList<NotchShot> list;
    for (const ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        appendWingAlerts(list, defaults, scheme, scheduler);
        appendLeaving(list, defaults, scheme, scheduler);
        appendClosing(list, defaults, scheme);
        appendOpenCards(list, defaults, scheme, cards);
        appendInItalian(list, defaults, scheme, italian);
    }
    return list;
}

} // namespace AgentHUDScenes
