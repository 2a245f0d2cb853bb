/*
 * Answers the edit watch from the running program. The monitor and front application are the
 * shared objects given at construction, handed back unchanged, while the typing flag and the
 * application's context are looked up anew on each call, so no answer is cached here.
 */
#include "learning/FacilityEditWatchDesktop.h"

#include "core/AppContext.h"
#include "core/Injector.h"
#include "platform/FrontmostApplication.h"
#include "platform/InputMonitor.h"

FacilityEditWatchDesktop::FacilityEditWatchDesktop(
    std::shared_ptr<InputMonitor> input, std::shared_ptr<FrontmostApplication> frontmost)
    : m_input(std::move(input))
    , m_frontmost(std::move(frontmost))
{
}

std::shared_ptr<InputMonitor> FacilityEditWatchDesktop::input()
{
    return m_input;
}

std::shared_ptr<FrontmostApplication> FacilityEditWatchDesktop::frontmost()
{
    return m_frontmost;
}

bool FacilityEditWatchDesktop::programIsTyping()
{
    return Injector::isTyping();
}

bool FacilityEditWatchDesktop::submitsOnReturn(const QString& app)
{
    const AppContext context = AppContext::forBundleID(app);
    return context == AppContext::message || context == AppContext::terminal;
}
