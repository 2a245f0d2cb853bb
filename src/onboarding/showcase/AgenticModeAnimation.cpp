/*
 * Sets the film above a legend of three captions and keeps the two in step. When the film reports
 * a step, a queued call in make hands it to m_clock, whose stepChanged records the old step, the
 * new one and the time; painting then eases the legend between the two. Size hints, the film's
 * placement and painting all take their geometry from layoutFor, so they agree. A frozen time
 * skips the easing and decides the step by itself.
 */
#include "onboarding/showcase/AgenticModeAnimation.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/NotchedScreen.h"
#include "core/Settings.h"
#include "onboarding/showcase/AgenticDemoView.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {
constexpr double filmWidth = 512, filmHeight = 320, legendWidth = 640, itemGap = 18, badge = 20, badgeGap = 8;
constexpr double verticalPadding = 18, filmToLegend = 16, legendEase = 0.2;
// Below this the legend's columns would break words apart.
constexpr int narrowestWidth = 360;

QColor mix(const QColor& a, const QColor& b, double k)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * k),
        float(a.greenF() + (b.greenF() - a.greenF()) * k), float(a.blueF() + (b.blueF() - a.blueF()) * k),
        float(a.alphaF() + (b.alphaF() - a.alphaF()) * k));
}

double itemWidth(double legend)
{
    return (legend - 2 * itemGap) / 3;
}

double itemTextWidth(double legend)
{
    // With a legend of 640 a column is (640 − 36) / 3 = 201.3 wide, which leaves 173.3 for the
    // text beside the badge.
    return itemWidth(legend) - badge - badgeGap;
}

QFont legendFont(bool active)
{
    return KitPaint::systemFont(12, active ? QFont::DemiBold : QFont::Normal);
}
} // namespace

namespace AgenticDemoRepresentable {

// The connection is made before refresh, because a frozen refresh applies its moment at once and
// reports the step from within. The view is owned by parent.
AgenticDemoView* make(std::optional<double> frozenTime, AgenticDemoClock* clock, QWidget* parent, QSize frame,
    const UserDefaults& defaults, Clock& time, Scheduler& scheduler)
{
    auto* view = new AgenticDemoView(parent, defaults, time, scheduler);
    view->resize(frame);
    // The clock can go before the view: in AgenticModeAnimation it is a member, and members are
    // destroyed before the child widgets are.
    QPointer<AgenticDemoClock> weak(clock);
    QObject::connect(view, &AgenticDemoView::stepReached, view, [weak](AgenticDemoTimeline::Step step) {
        // Never inside the beat: the clock changes on the main queue, and only when it differs.
        QTimer::singleShot(0, weak.data(), [weak, step] {
            if (weak && weak->step() != step)
                weak->setStep(step);
        });
    });
    view->frozenTime = frozenTime;
    view->refresh();
    return view;
}

void update(AgenticDemoView* view, std::optional<double> frozenTime)
{
    // An unchanged value needs no refresh, so showing the page again does not apply the same still
    // frame twice.
    if (view->frozenTime == frozenTime)
        return;
    view->frozenTime = frozenTime;
    view->refresh();
}

} // namespace AgenticDemoRepresentable

// Null screens are replaced by a NullNotchedScreen, so notchShown can dereference the pointer
// without a check.
AgenticModeAnimation::AgenticModeAnimation(std::shared_ptr<const NotchedScreen> screens, QWidget* parent,
    const UserDefaults& defaults, Clock& clock, Scheduler& scheduler)
    : QWidget(parent)
    , m_screens(screens ? std::move(screens) : std::make_shared<NullNotchedScreen>())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // m_clock starts on works, as the film does, and later steps reach it through the event loop,
    // so connecting to stepChanged further down misses nothing.
    m_film = AgenticDemoRepresentable::make(AgenticDemoTimeline::frozenTime(), &m_clock, this,
        QSize(int(filmWidth), int(filmHeight)), defaults, clock, scheduler);
    // The legend's items ease into their new look over 0.2 s after each step change.
    m_legendTicker = new Showcase::VisibleTicker(this, clock, scheduler, [this] {
        // The extra 0.05 s leaves room for a repaint after the ease has ended, so the colours do
        // not stop short of their final values. A negative m_stepChangedAt means no step has
        // changed yet.
        if (m_stepChangedAt >= 0 && m_legendTicker->seconds() - m_stepChangedAt < legendEase + 0.05)
            update();
    });
    connect(&m_clock, &AgenticDemoClock::stepChanged, this, [this](AgenticDemoTimeline::Step step) {
        // The old step is saved before it is overwritten, because painting eases from it.
        m_previousStep = m_currentStep;
        m_currentStep = step;
        m_stepChangedAt = m_legendTicker->seconds();
        update();
    });
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] {
        // Translated captions can wrap to another number of lines, so the parent layout has to ask
        // for the height again.
        updateGeometry();
        update();
    });
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool AgenticModeAnimation::notchShown() const
{
    return notchHomeExists(*m_screens);
}

QList<AgenticModeAnimation::LegendItem> AgenticModeAnimation::legend(AgenticDemoTimeline::Step step, bool notchHome)
{
    using AgenticDemoTimeline::Step;
    return {
        { 1,
            translate(
                QStringLiteral("L'agente lavora nel terminale"), QStringLiteral("Your agent works in the terminal")),
            step == Step::works },
        { 2,
            // Without a notch the agent's card opens beside the bar: the caption names the program instead.
            notchHome ? translate(QStringLiteral("La notch ti avvisa quando ha finito o ha bisogno di te"),
                QStringLiteral("The notch tells you when it's done or needs you"))
                      : translate(QStringLiteral("Quenvale ti avvisa quando ha finito o ha bisogno di te"),
                          QStringLiteral("Quenvale tells you when it's done or needs you")),
            step == Step::notch },
        { 3,
            translate(QStringLiteral("Detti la risposta: Quenvale la scrive nel terminale, l'Invio lo premi tu"),
                QStringLiteral("Dictate the reply: Quenvale types it into the terminal, you press Enter")),
            step == Step::reply },
    };
}

double AgenticModeAnimation::activeAmount(bool active, bool wasActive, double sinceChange)
{
    // 1 is the active look and 0 the resting one. When works gives way to notch, item 1 eases from
    // 1 to 0 and item 2 from 0 to 1, while item 3 is unchanged and returns its target at once.
    const double target = active ? 1.0 : 0.0;
    if (active == wasActive || sinceChange < 0)
        return target;
    const double from = wasActive ? 1.0 : 0.0;
    return from + (target - from) * Showcase::easeOut(sinceChange / legendEase);
}

AgenticDemoTimeline::Step AgenticModeAnimation::shownStep(
    const std::optional<double>& frozen, AgenticDemoTimeline::Step clockStep)
{
    // A frozen view works out the step from its own time, so it need not wait for the queued
    // update of the clock.
    return frozen ? AgenticDemoTimeline::step(*frozen) : clockStep;
}

// At 640 the film is 512 × 320 with its left edge at 64, and the legend starts at 18 + 320 + 16 =
// 354. At 400 the film is 400 × 250 and the legend starts at 284. Below 360 nothing shrinks
// further and the left edges turn negative, −30 at a width of 300, so the overflow is shared by
// both sides.
AgenticModeAnimation::Layout AgenticModeAnimation::layoutFor(double width, bool notchHome)
{
    const double available = std::max(width, double(narrowestWidth));
    Layout layout;
    layout.legendWidth = std::min(legendWidth, available);
    // A page narrower than the film shrinks the picture as a whole; the legend wraps its texts instead.
    const double film = std::min(filmWidth, available);
    layout.film
        = QRectF(std::round((width - film) / 2), verticalPadding, film, std::round(film * filmHeight / filmWidth));
    layout.legendLeft = std::round((width - layout.legendWidth) / 2);
    layout.legendTop = layout.film.bottom() + filmToLegend;
    layout.legendHeight = legendHeight(layout.legendWidth, notchHome);
    return layout;
}

double AgenticModeAnimation::legendHeight(double legend, bool notchHome)
{
    double tallest = badge;
    for (const LegendItem& item : AgenticModeAnimation::legend(AgenticDemoTimeline::Step::works, notchHome)) {
        // Both weights are measured, since the semibold text may need more lines. The height then
        // holds for whichever step is active, and the page does not jump as the film runs.
        for (bool active : { false, true }) {
            const QRectF box
                = QFontMetricsF(legendFont(active))
                      .boundingRect(QRectF(0, 0, itemTextWidth(legend), 1000), Qt::TextWordWrap, item.text);
            // The 2 is the offset at which paintEvent sets the text below the top of the badge.
            tallest = std::max(tallest, box.height() + 2);
        }
    }
    return std::ceil(tallest);
}

int AgenticModeAnimation::heightForWidth(int width) const
{
    const Layout layout = layoutFor(width, notchShown());
    return int(std::ceil(layout.legendTop + layout.legendHeight + verticalPadding));
}

QSize AgenticModeAnimation::sizeHint() const
{
    return QSize(int(legendWidth), heightForWidth(int(legendWidth)));
}

QSize AgenticModeAnimation::minimumSizeHint() const
{
    return QSize(narrowestWidth, heightForWidth(narrowestWidth));
}

void AgenticModeAnimation::resizeEvent(QResizeEvent*)
{
    m_film->setGeometry(layoutFor(width(), notchShown()).film.toRect());
}

void AgenticModeAnimation::showEvent(QShowEvent*)
{
    // Theme and frozen moment are read at each show, which catches up with a change made while the
    // page was hidden.
    const QVTheme theme(QVTheme::schemeOf(this));
    m_film->setFrameLook(12, QColor::fromRgbF(0, 0, 0, theme.isDark() ? 0.5f : 0.14f), 1);
    AgenticDemoRepresentable::update(m_film, AgenticDemoTimeline::frozenTime());
}

void AgenticModeAnimation::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Layout layout = layoutFor(width(), notchShown());
    // Painted by the parent, so it lies beneath the child film. The radius of 12 matches the one
    // given to setFrameLook.
    KitPaint::shadow(painter, KitPaint::rounded(layout.film, 12), QColor::fromRgbF(0, 0, 0, 0.18f), 10, QPointF(0, 4));

    const double top = layout.legendTop;
    const double step = itemWidth(layout.legendWidth) + itemGap;
    const auto frozen = AgenticDemoTimeline::frozenTime();
    const bool notch = notchShown();
    const auto items = legend(shownStep(frozen, m_clock.step()), notch);
    const auto before = legend(m_previousStep, notch);
    // −1 tells activeAmount that there is nothing to ease from, because the view is frozen or no
    // step has changed yet.
    const double since = frozen || m_stepChangedAt < 0 ? -1 : m_legendTicker->seconds() - m_stepChangedAt;
    for (int i = 0; i < items.size(); ++i) {
        const LegendItem& item = items[i];
        const double k = activeAmount(item.active, before[i].active, since);
        const double x = layout.legendLeft + i * step;
        painter.setPen(Qt::NoPen);
        painter.setBrush(mix(theme.settingsCardColor(), theme.text(), k));
        const QRectF circle(x, top, badge, badge);
        painter.drawEllipse(circle);
        painter.setFont(KitPaint::systemFont(11, QFont::Bold));
        painter.setPen(mix(theme.textAt(0.64), theme.settingsFieldColor(), k));
        painter.drawText(circle, Qt::AlignCenter, QString::number(item.number));
        // The weight follows the item's state at once; only the colours move gradually with k.
        painter.setFont(legendFont(item.active));
        painter.setPen(mix(theme.textAt(0.64), theme.text(), k));
        painter.drawText(QRectF(x + badge + badgeGap, top + 2, itemTextWidth(layout.legendWidth), layout.legendHeight),
            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item.text);
    }
}
