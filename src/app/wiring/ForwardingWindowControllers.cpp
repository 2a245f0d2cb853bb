/*
 * Passes each window call on to a wrapped set of controllers, so several of these can be chained
 * and a call travels down until some override handles it. Both constructor pointers are
 * dereferenced without a check and must not be null. The one piece of work done here is
 * installWindowMenu, which subclasses call for windows they own and which asks the program,
 * through the shared requests object, to fill the menu.
 */
#include "app/wiring/ForwardingWindowControllers.h"

#include "app/shell/WindowRequests.h"
#include "uikit/WindowMenuButton.h"

#include <QWidget>

ForwardingWindowControllers::ForwardingWindowControllers(
    std::shared_ptr<WindowRequests> requests, std::shared_ptr<WindowControllers> others)
    : m_requests(std::move(requests))
    , m_others(std::move(others))
{
}

void ForwardingWindowControllers::installWindowMenu(QWidget* window)
{
    // The mark is a dynamic property on the window itself: an unmarked window reads as false, and
    // a window made anew gets its menu again.
    if (!window || window->property("qvWindowMenu").toBool())
        return;
    // Marked before the signal goes out, so a slot that leads back here for the same window
    // returns early instead of asking twice.
    window->setProperty("qvWindowMenu", true);
    // A view that has a place for the button in its own bar holds one already.
    auto* button = window->findChild<WindowMenuButton*>();
    if (!button)
        button = new WindowMenuButton(window, WindowMenuButton::Placement::windowCorner);
    Q_EMIT m_requests->windowMenuWanted(button->windowMenu(), window);
}

void ForwardingWindowControllers::showMainWindow()
{
    m_others->showMainWindow();
}

void ForwardingWindowControllers::showSettings(const QString& page)
{
    m_others->showSettings(page);
}

void ForwardingWindowControllers::showOnboarding(std::function<void()> completion)
{
    // The completion is only moved along here, never called; whether and when it runs is up to the
    // controllers that finally handle the call.
    m_others->showOnboarding(std::move(completion));
}

void ForwardingWindowControllers::replayOnboarding(std::function<void()> completion)
{
    m_others->replayOnboarding(std::move(completion));
}

void ForwardingWindowControllers::showSignInOnly(std::function<void()> completion)
{
    m_others->showSignInOnly(std::move(completion));
}

void ForwardingWindowControllers::continueOnboardingAfterSignIn(std::function<void()> completion)
{
    m_others->continueOnboardingAfterSignIn(std::move(completion));
}

bool ForwardingWindowControllers::isOnboardingVisible() const
{
    return m_others->isOnboardingVisible();
}

void ForwardingWindowControllers::showFeedback()
{
    m_others->showFeedback();
}

void ForwardingWindowControllers::showAnalytics()
{
    m_others->showAnalytics();
}

void ForwardingWindowControllers::showAdminDashboard()
{
    m_others->showAdminDashboard();
}

void ForwardingWindowControllers::hideWindowsForSignIn()
{
    m_others->hideWindowsForSignIn();
}

void ForwardingWindowControllers::setAssistantOpen(bool open)
{
    m_others->setAssistantOpen(open);
}

void ForwardingWindowControllers::connectorReturned()
{
    m_others->connectorReturned();
}
