#pragma once

#include <memory>

class Accessibility;
class FrontmostApplication;
class InputMonitor;
class Scheduler;
class UserDefaults;

// What the learning after a delivery reads of the desktop: the keys and the application in front (the edit watch)
// and the focused field (what the reward finds kept of the typed text); the scheduler its waits run on and the
// settings store that holds the automatic dictionary. The program's start hands its own.
struct LearningDesktop {
    std::shared_ptr<InputMonitor> input;
    std::shared_ptr<FrontmostApplication> frontmost;
    std::shared_ptr<Accessibility> fields;
    Scheduler& scheduler;
    UserDefaults& defaults;
};
