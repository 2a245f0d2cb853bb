#pragma once

#include "core/NotchedScreen.h"
#include "core/SlotInventory.h"
#include "mainwindow/MainSection.h"

#include <memory>

class MainNavigator;
class MainSectionRouting;
class QWidget;

// What the main window asks of the program: the parts it shows that other subsystems make. The program's start
// gives them, so the window's library depends on none of theirs. Each part is owned by the parent given; none
// (nullptr) is a part this build does not have. Main thread only.
class MainWindowParts {
public:
    virtual ~MainWindowParts() = default;
    // One new page for a section (none: the window says the section is not built); sections is the window's own
    // navigation, for the page to open another section.
    [[nodiscard]] virtual QWidget* page(
        MainSection section, std::shared_ptr<MainSectionRouting> sections, QWidget* parent)
        = 0;
    // The assistant over the window's bottom-trailing corner; it closes itself through the window's navigator.
    [[nodiscard]] virtual QWidget* assistant(std::shared_ptr<MainNavigator> navigator, QWidget* parent) = 0;
    // The state of the first-run model downloads, under the top bar; it hides itself when there is nothing to say.
    [[nodiscard]] virtual QWidget* modelDownloadNotice(QWidget* parent) = 0;
    // The screens the window's notes about the notch follow: they show only where a screen has one.
    [[nodiscard]] virtual std::shared_ptr<const NotchedScreen> notchedScreen() const = 0;
};

// A window with none of the program's parts: every section says it is not built, there is no assistant and no
// notice (each said in the log), and no screen has a notch.
class NullMainWindowParts final : public MainWindowParts, public NullRole {
public:
    [[nodiscard]] QWidget* page(MainSection section, std::shared_ptr<MainSectionRouting> sections, QWidget* parent)
        override;
    [[nodiscard]] QWidget* assistant(std::shared_ptr<MainNavigator> navigator, QWidget* parent) override;
    [[nodiscard]] QWidget* modelDownloadNotice(QWidget* parent) override;
    [[nodiscard]] std::shared_ptr<const NotchedScreen> notchedScreen() const override;

private:
    std::shared_ptr<const NotchedScreen> m_screens = std::make_shared<NullNotchedScreen>();
};
