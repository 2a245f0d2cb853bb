/*
 * Gathers the currently installed desktop facilities into one struct of shared pointers. The
 * struct is a snapshot: an install made afterwards does not change a copy already returned, and
 * each copy shares ownership of the objects it holds.
 */
#include "platform/DesktopFacilities.h"

#include "platform/Accessibility.h"
#include "platform/AppleScriptRunner.h"
#include "platform/AudioCapture.h"
#include "platform/AudioDeviceList.h"
#include "platform/AudioTools.h"
#include "platform/CaretAccess.h"
#include "platform/Clipboard.h"
#include "platform/CompositorBindings.h"
#include "platform/DesktopApplications.h"
#include "platform/DesktopNotifications.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/InputMonitor.h"
#include "platform/KeyTap.h"
#include "platform/LanguageGuesser.h"
#include "platform/OutputMute.h"
#include "platform/SoundOutput.h"
#include "platform/SpellChecker.h"
#include "platform/SyntheticTyper.h"
#include "platform/WindowFocusMarks.h"

DesktopFacilities DesktopFacilities::loaded()
{
    // The values are matched to the struct's fields by position, so this order must follow the
    // declaration in the header. The clipboard and the primary selection have the same pointer
    // type, so swapping those two would still compile. An entry left off the end would leave its
    // field a null pointer.
    return {
        Facility<Accessibility>::get(),
        Facility<AppleScriptRunner>::get(),
        Facility<AudioCapture>::get(),
        Facility<AudioDeviceList>::get(),
        Facility<AudioTools>::get(),
        Facility<CaretAccess>::get(),
        Facility<Clipboard>::get(),
        PrimarySelection::get(),
        Facility<CompositorBindings>::get(),
        Facility<DesktopApplications>::get(),
        Facility<DesktopNotifications>::get(),
        Facility<FrontmostApplication>::get(),
        Facility<GlobalHotKeys>::get(),
        Facility<InputMonitor>::get(),
        Facility<KeyTap>::get(),
        Facility<LanguageGuesser>::get(),
        Facility<OutputMute>::get(),
        Facility<SoundOutput>::get(),
        Facility<SpellChecker>::get(),
        Facility<SyntheticTyper>::get(),
        Facility<WindowFocusMarks>::get(),
    };
}
