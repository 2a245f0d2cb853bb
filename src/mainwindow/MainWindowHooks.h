#pragma once

#include "mainwindow/MainSection.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MainNavigator;
class MainSectionRouting;
class QWidget;

// The section pages: one new page for a section, owned by the parent given; sections is the window's own
// navigation, for the page to open another section. The shell provides it, so the window's library depends
// on none of the pages' libraries.
using MainPageFactory = std::function<QWidget*(
    MainSection section, std::shared_ptr<MainSectionRouting> sections, QWidget* parent)>;

// What the main window needs of the rest of the program, filled by the shell. An empty hook is a
// part of the program this build does not have: the window says so in the log and does nothing.
struct MainWindowHooks {
    MainPageFactory pages;
    // The program's global dictation switch (it writes dictationEnabled and posts the change).
    std::function<void(bool)> setGlobalDictationEnabled;
    // The settings window, on a page ("team") or on its current one (none).
    std::function<void(const std::optional<QString>& page)> openSettings;
    // The assistant over the window's bottom-trailing corner; it closes itself through the window's navigator.
    std::function<QWidget*(std::shared_ptr<MainNavigator> navigator, QWidget* parent)> assistant;
    // The state of the first-run model downloads, under the top bar; it hides itself when there is nothing
    // to say.
    std::function<QWidget*(QWidget* parent)> modelDownloadNotice;
};
