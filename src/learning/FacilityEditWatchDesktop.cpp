#include "learning/FacilityEditWatchDesktop.h"

#include "core/AppContext.h"
#include "core/Injector.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/InputMonitor.h"

std::shared_ptr<InputMonitor> FacilityEditWatchDesktop::input()
{
    return Facility<InputMonitor>::get();
}

std::shared_ptr<FrontmostApplication> FacilityEditWatchDesktop::frontmost()
{
    return Facility<FrontmostApplication>::get();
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
