/*
 * Passes each window call unchanged to the WindowControllers given at construction, keeping no
 * window or state of its own beyond that pointer.
 */
#include "app/ForwardingWindowControllers.h"

// others must not be null: the methods below use it without a check.
ForwardingWindowControllers::ForwardingWindowControllers(std::shared_ptr<WindowControllers> others)
    : m_others(std::move(others))
{
}

// Forwarded like the rest, since the controllers behind this one would otherwise not receive the
// delegate through it.
void ForwardingWindowControllers::connectDelegate(AppDelegate& delegate)
{
    m_others->connectDelegate(delegate);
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
    // The completion is moved on and not kept, so whether and when it runs is up to m_others.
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
    // Asked again on each call and not cached, so the answer follows the inner object's current
    // state.
    return m_others->isOnboardingVisible();
}

bool ForwardingWindowControllers::onboardingOwnsDictationKeys() const
{
    return m_others->onboardingOwnsDictationKeys();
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
