#pragma once

#include "mainwindow/MainSection.h"
#include "mainwindow/MainSectionRouting.h"

#include <QObject>

// The main window's navigation: which section it shows and whether the assistant is open over it. The
// program's start builds one and hands it to the window, which hands it to its pages and the assistant; a
// rendered window has its own. Not persisted: every run starts on the home page with the assistant closed.
// Main thread only.
class MainNavigator final : public QObject, public MainSectionRouting {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainNavigator)
public:
    MainNavigator() = default;

    [[nodiscard]] MainSection section() const { return m_section; }
    // A write of the section already shown changes nothing (the page keeps its state).
    void setSection(MainSection section);
    [[nodiscard]] bool assistantOpen() const { return m_assistantOpen; }
    void setAssistantOpen(bool open);

    [[nodiscard]] MainSection shownSection() const override { return m_section; }
    void openSection(MainSection section) override { setSection(section); }

Q_SIGNALS:
    void sectionChanged(MainSection section);
    void assistantOpenChanged(bool open);

private:
    MainSection m_section = MainSection::dictation;
    bool m_assistantOpen = false;
};
