#include "app/wiring/DesktopInjector.h"

#include "platform/Accessibility.h"
#include "platform/Clipboard.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/SyntheticTyper.h"

std::shared_ptr<Injector> makeDesktopInjector()
{
    return std::make_shared<Injector>(
        Injector::Facilities { Facility<Accessibility>::get(), Facility<FrontmostApplication>::get(),
            Facility<SyntheticTyper>::get(), Facility<Clipboard>::get(), PrimarySelection::get() });
}
