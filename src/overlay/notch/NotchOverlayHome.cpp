/*
 * Passes the home's calls, made through NotchOverlayControl, on to the NotchOverlay it holds by
 * reference, which keeps the panel, its state and its animations. The overlay therefore has to
 * outlive this object. Little is decided here beyond turning the home's look into a phase and
 * telling whether a greeting is on show.
 */
#include "overlay/notch/NotchOverlayHome.h"

#include "overlay/notch/NotchOverlay.h"

NotchOverlayHome::NotchOverlayHome(NotchOverlay& overlay)
    : m_overlay(overlay)
{
}

void NotchOverlayHome::open(Look look)
{
    m_overlay.open(look == Look::listening ? NotchPhase::listening : NotchPhase::writing);
}

void NotchOverlayHome::close()
{
    m_overlay.close();
}

void NotchOverlayHome::hideNow()
{
    m_overlay.hideNow();
}

void NotchOverlayHome::showText(const NotchText& text, std::function<void()> completion)
{
    m_overlay.showText(text, true, std::move(completion));
}

void NotchOverlayHome::replaceText(const NotchText& text, std::function<void()> completion)
{
    m_overlay.replaceText(text, std::move(completion));
}

std::optional<NotchHover::Wings> NotchOverlayHome::hoverWings(QPointF pointer) const
{
    return m_overlay.hoverWings(pointer);
}

void NotchOverlayHome::hoverExpand()
{
    m_overlay.hoverExpand();
}

void NotchOverlayHome::showCheck()
{
    m_overlay.showCheck();
}

void NotchOverlayHome::closeIfIdle()
{
    m_overlay.closeIfIdle();
}

bool NotchOverlayHome::isPanelVisible() const
{
    return m_overlay.isPanelVisible();
}

void NotchOverlayHome::setHoverBoost(bool on)
{
    m_overlay.setHoverBoost(on);
}

bool NotchOverlayHome::isHoverExpanded() const
{
    // Turns false as soon as endHoverExpand() starts the closing, before its spring has ended.
    return m_overlay.isHovering();
}

void NotchOverlayHome::endHoverExpand()
{
    m_overlay.endHoverExpand();
}

bool NotchOverlayHome::holdsGreeting() const
{
    // A greeting counts only while the wings are open. The view is tested before it is read, so an
    // overlay without one answers false.
    return m_overlay.isOpen() && m_overlay.view() && m_overlay.view()->greeting.has_value();
}

void NotchOverlayHome::clearText()
{
    m_overlay.clearText();
}

void NotchOverlayHome::showError()
{
    m_overlay.showError();
}

void NotchOverlayHome::setLevelProvider(std::function<float()> level)
{
    m_overlay.setLevelProvider(std::move(level));
}
