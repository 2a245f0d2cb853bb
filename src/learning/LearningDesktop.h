#pragma once

#include <memory>

class Accessibility;
class FrontmostApplication;
class InputMonitor;

// What the learning after a delivery reads of the desktop: the keys and the application in front (the edit watch)
// and the focused field (what the reward finds kept of the typed text). The program's start hands its facilities.
struct LearningDesktop {
    std::shared_ptr<InputMonitor> input;
    std::shared_ptr<FrontmostApplication> frontmost;
    std::shared_ptr<Accessibility> fields;
};
