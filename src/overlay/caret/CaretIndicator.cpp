/*
 * Turns a caret placement into either a visible panel or a fall-back signal. Each placement goes
 * through the model, which may refuse its rectangle; showCaretIndicator then hides the panel and
 * emits fellBack with the phase, or fills the view, sizes the panel around it and raises it. The
 * bars-only flag, line height hint and font are stored in members beforehand, since enterWriting
 * shows the same caret again without a new placement.
 */
#include "overlay/caret/CaretIndicator.h"

#include "core/SettingsKeys.h"

#include "core/Settings.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"
#include "overlay/caret/CaretIndicatorLook.h"
#include "overlay/caret/CaretIndicatorView.h"
#include "platform/Log.h"

namespace {
QString phaseName(CaretIndicatorPhase phase)
{
    return phase == CaretIndicatorPhase::listening ? QStringLiteral("listening") : QStringLiteral("writing");
}
} // namespace

CaretIndicator::CaretIndicator(const UserDefaults& defaults, Clock& clock, Scheduler& scheduler)
    : m_defaults(defaults)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
}

CaretIndicator::~CaretIndicator() = default;

bool CaretIndicator::showWhileRecording(const std::function<CaretLocator::CaretDiagnosis()>& locate)
{
    if (!readSetting(m_defaults, SettingsKeys::caretIndicator))
        return false;
    const CaretPlacement placement = locate().placement;
    // With the pill strategy there is no caret to use, so an empty point is noted instead of
    // placement.rect.
    const bool found = placement.strategy != CaretStrategy::pill;
    noteCaretPoint(found ? std::optional<QRectF>(placement.rect) : std::nullopt, m_clock.now());
    update(CaretIndicatorPhase::listening, placement);
    return true;
}

void CaretIndicator::update(CaretIndicatorPhase phase, const CaretPlacement& placement)
{
    m_barsOnly = placement.barsOnly;
    // A height of zero or less counts as no hint; showCaretIndicator then falls back on the height
    // of the caret rectangle.
    m_lineHeightHint = placement.lineHeight > 0 ? std::optional<double>(placement.lineHeight) : std::nullopt;
    m_fontChoice = placement.font;
    const std::optional<QRectF> rect
        = placement.strategy != CaretStrategy::pill ? std::optional<QRectF>(placement.rect) : std::nullopt;
    // The model can still refuse the rectangle, so its answer, not rect, decides between panel and
    // fall-back.
    const auto accepted = m_model.update(phase, rect, m_clock.now());
    showCaretIndicator(accepted, phase);
}

void CaretIndicator::enterWriting()
{
    // After hide there is no phase, so a late call cannot bring the indicator back.
    if (!m_model.phase)
        return;
    // Only the phase is changed, not through update, which would restart startedAt: the caret
    // stays where it was found and the time runs on from the start of listening.
    m_model.phase = CaretIndicatorPhase::writing;
    showCaretIndicator(m_model.caret, CaretIndicatorPhase::writing);
}

void CaretIndicator::hide()
{
    // Must be read before the model is cleared: a phase without a caret is the fall-back, and only
    // then is there one to end.
    const bool inFallback = m_model.phase && !m_model.caret;
    m_model = {};
    if (m_view)
        m_view->stopTimer();
    if (m_panel)
        m_panel->hide();
    if (inFallback)
        Q_EMIT fellBack(std::nullopt, m_clock.now());
}

void CaretIndicator::setWords(std::optional<int> words)
{
    if (m_model.phase != CaretIndicatorPhase::writing)
        return;
    if (m_view)
        m_view->setWords(words);
    // The count changes the label's width, so the panel, its mask and the view take the new size
    // together.
    if (m_panel && m_panel->isVisible()) {
        const QSize size = m_view->contentSize();
        m_panel->resize(size);
        m_panel->setRoundedMask(QRectF(0, 0, size.width(), size.height()), CaretIndicatorLook::plateRadius(size.height()));
        m_view->setGeometry(0, 0, size.width(), size.height());
        m_view->repaint();
        logShown();
    }
    if (!m_model.caret)
        Q_EMIT fallbackWordsChanged(words);
}

bool CaretIndicator::isShown() const
{
    return m_panel && m_panel->isVisible();
}

// Runs at the first accepted caret, so falling back alone creates no window. The view is a Qt
// child of the panel, which deletes it; m_view is valid just as long as m_panel.
void CaretIndicator::ensurePanel()
{
    if (m_panel)
        return;
    m_panel = std::make_unique<NonActivatingPanel>(NonActivatingPanel::Mouse::Ignored);
    m_view = new CaretIndicatorView(m_panel.get(), m_defaults, m_clock, m_scheduler);
    m_panel->resize(m_view->size());
}

void CaretIndicator::showCaretIndicator(const std::optional<QRectF>& rect, CaretIndicatorPhase phase)
{
    if (!rect) {
        if (m_panel)
            m_panel->hide();
        qv::log(QStringLiteral("caret: ripiego pillola, fase=") + phaseName(phase));
        Q_EMIT fellBack(phase, m_model.startedAt.value_or(m_clock.now()));
        return;
    }
    // Sent on every successful show, even if no fall-back was running, so one left by an earlier
    // refused caret ends here.
    Q_EMIT fellBack(std::nullopt, m_clock.now());
    ensurePanel();
    qv::log(QStringLiteral("caret: al cursore, fase=%1 h=%2")
                .arg(phaseName(phase), QString::asprintf("%.0f", rect->height())));
    // All that affects the label or the font has to be set before contentSize is asked below;
    // otherwise the panel gets the size of the previous state.
    m_view->setBarsOnly(m_barsOnly);
    m_view->setLineHeight(CaretIndicatorLook::lineHeight(m_lineHeightHint, rect->height()));
    m_view->setFontChoice(m_fontChoice);
    m_view->setPhase(phase);
    // Drops the count of an earlier dictation when listening starts; in the writing phase a count
    // already set is kept.
    if (phase != CaretIndicatorPhase::writing)
        m_view->setWords(std::nullopt);
    m_view->setStartedAt(m_model.startedAt.value_or(m_clock.now()));
    m_view->setLevelProvider(phase == CaretIndicatorPhase::listening ? m_levelProvider : nullptr);
    const QSize size = m_view->contentSize();
    const auto box = nearestScreenBox(ScreenSpace::screenBoxes(), rect->center());
    const QRectF visible = box ? box->visibleFrame : CaretIndicatorLook::kNoScreenFrame;
    const QPointF origin = CaretIndicatorLook::panelOrigin(*rect, QSizeF(size), visible);
    // The origin is a bottom-left corner with y upward, so it is handed over together with the
    // current screen space.
    m_panel->setScreenFrame(QRectF(origin, QSizeF(size)), ScreenSpace::current());
    m_view->setGeometry(0, 0, size.width(), size.height());
    // Without a compositor the panel has no alpha: a rounded shape behind the bars and the label.
    m_panel->setRoundedMask(QRectF(0, 0, size.width(), size.height()), CaretIndicatorLook::plateRadius(size.height()));
    m_view->startTimer();
    m_panel->orderFrontRegardless();
    logShown();
}

void CaretIndicator::logShown() const
{
    qv::log(QStringLiteral("caret: al cursore «%1» %2×%3")
                .arg(m_barsOnly ? QString() : m_view->labelText())
                .arg(m_panel->width())
                .arg(m_panel->height()));
}
