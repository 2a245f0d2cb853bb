#pragma once

#include "core/SlotInventory.h"
#include "mainwindow/MainSection.h"

// What a page of the main window, or the assistant over it, asks of the window's navigation: the section
// shown, and showing another. The window hands its own navigator to what it builds. Main thread only.
class MainSectionRouting {
public:
    virtual ~MainSectionRouting() = default;
    [[nodiscard]] virtual MainSection shownSection() const = 0;
    virtual void openSection(MainSection section) = 0;
};

// No window to navigate: the home section is the one shown, and no other opens (said each time).
class NullMainSectionRouting final : public MainSectionRouting, public NullRole {
public:
    [[nodiscard]] MainSection shownSection() const override;
    void openSection(MainSection section) override;
};
