/*
 * Each call builds a separate Injector; the facilities are passed by position, so their order
 * matters.
 */
#include "app/wiring/DesktopInjector.h"

#include "platform/DesktopFacilities.h"

std::shared_ptr<Injector> makeDesktopInjector(const DesktopFacilities& desktop)
{
    return std::make_shared<Injector>(Injector::Facilities {
        desktop.accessibility, desktop.frontmost, desktop.typer, desktop.clipboard, desktop.primarySelection });
}
