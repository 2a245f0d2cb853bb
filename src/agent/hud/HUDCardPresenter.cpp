#include "agent/hud/HUDCardPresenter.h"

#include "agent/hud/AgentHUDGlass.h"
#include "agent/hud/AgentHUDView.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/ScreenSpace.h"
#include "platform/Log.h"
#include "uikit/SoundCuePlayer.h"

#include <cmath>

HUDCardPresenter::HUDCardPresenter(QString name)
    : m_name(std::move(name))
{
}

HUDCardPresenter::~HUDCardPresenter() = default;

bool HUDCardPresenter::hasPanel() const
{
    return m_panel != nullptr;
}

bool HUDCardPresenter::panelVisible() const
{
    return m_panel && m_panel->isVisible();
}

AgentCardView* HUDCardPresenter::view() const
{
    return m_view.data();
}

AgentHUDView* HUDCardPresenter::cardView() const
{
    return m_view.data();
}

NonActivatingPanel* HUDCardPresenter::panel() const
{
    return m_panel.get();
}

void HUDCardPresenter::buildPanelIfNeeded()
{
    if (m_panel)
        return;
    m_builtNotch = wantsNotchCard && wantsNotchCard();
    m_panel = std::make_unique<NonActivatingPanel>(NonActivatingPanel::Mouse::Received);
    m_panel->setObjectName(QStringLiteral("agent-card-") + m_name);
    auto* card
        = new AgentHUDView(m_builtNotch ? AgentHUDView::Style::notch : AgentHUDView::Style::glass, m_panel.get());
    m_view = card;
    card->onAction = [this](const QString& id) {
        if (onAction)
            onAction(id);
    };
    card->onHover = [this](bool inside) {
        if (onHover)
            onHover(inside);
    };
    card->onSwipeAway = [this] {
        if (onSwipeAway)
            onSwipeAway();
    };
    card->onCardClick = [this] {
        if (onCardClick)
            onCardClick();
    };
}

void HUDCardPresenter::teardownPanel()
{
    hidePanel();
    m_panel.reset();
}

void HUDCardPresenter::hidePanel()
{
    if (m_panel)
        m_panel->hide();
    m_cardFrame.reset();
}

void HUDCardPresenter::present(const AgentHUDRender& render)
{
    if (!render.isVisible) {
        close(nullptr, std::nullopt);
        return;
    }
    if (m_panel && m_builtNotch != (wantsNotchCard && wantsNotchCard()))
        teardownPanel();
    buildPanelIfNeeded();
    const bool opening = !m_panel->isVisible();
    if (opening) {
        if (willOpen)
            willOpen();
        playSound(SoundCue::cardExpand, QStringLiteral("card-espansa"));
    }
    m_view->setGlass(m_builtNotch ? AgentHUDGlass::restingBar() : AgentHUDGlass::current());
    m_view->setRender(render);
    if (alwaysExpanded) {
        m_view->setExpanded(true);
        m_view->setAnswersAlpha(1);
    }
    m_view->setWidthCap(maxCardWidth ? maxCardWidth().value_or(0) : 0);
    const QSizeF size = m_view->fittingSize();
    const QRectF card = destFrame ? destFrame(size) : QRectF(QPointF(0, 24), size);
    m_cardFrame = card;
    const ScreenSpace space = ScreenSpace::current();
    const QRectF global = space.toQt(card);
    m_panel->setScreenFrame(card, space);
    m_view->setLayoutWidth(card.width());
    m_view->setGeometry(0, 0, int(std::ceil(global.width())), int(std::ceil(global.height())));
    const double radius = std::min({ 20.0, card.width() / 2, card.height() / 2 });
    m_panel->setRoundedMask(QRectF(QPointF(0, 0), global.size()), m_builtNotch ? 12.0 : radius);
    m_panel->orderFrontRegardless();
    m_view->startWaveTicker();
    if (opening) {
        qv::log(QStringLiteral("HUD %1 apertura: card=(%2,%3 %4x%5)")
                    .arg(m_name)
                    .arg(card.x(), 0, 'f', 0)
                    .arg(card.y(), 0, 'f', 0)
                    .arg(card.width(), 0, 'f', 0)
                    .arg(card.height(), 0, 'f', 0));
        if (takeOverBar)
            takeOverBar();
        if (didOpen)
            didOpen();
    }
    if (onResizeTick)
        onResizeTick(1.0, alwaysExpanded || m_view->expanded());
}

void HUDCardPresenter::close(std::function<void()> completion, std::optional<QRectF>)
{
    const bool shown = panelVisible();
    if (shown && willClose)
        willClose();
    hidePanel();
    if (completion)
        completion();
    if (shown && didClose)
        didClose();
}

void HUDCardPresenter::fadeOutCard(std::function<void()> completion)
{
    if (!panelVisible())
        return;
    if (willClose)
        willClose();
    hidePanel();
    if (didClose)
        didClose();
    if (completion)
        completion();
}

void HUDCardPresenter::resetCloseMorph(bool notify)
{
    hidePanel();
    if (notify && didClose)
        didClose();
}

std::optional<QRectF> HUDCardPresenter::cardScreenFrame() const
{
    return m_cardFrame;
}
