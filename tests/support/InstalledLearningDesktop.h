#pragma once

#include "learning/LearningDesktop.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/InputMonitor.h"
#include "platform/UserDefaults.h"

// The learning's desktop over the facilities installed now, as the program's start hands its own.
inline LearningDesktop installedLearningDesktop()
{
    return { Facility<InputMonitor>::get(), Facility<FrontmostApplication>::get(), Facility<Accessibility>::get(),
        Scheduler::main(), UserDefaults::standard() };
}
