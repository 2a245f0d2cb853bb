#pragma once

#include "mainwindow/MainSection.h"

#include <QObject>

// The one navigation object of the program: which section the main window shows and whether the
// assistant is open over it. Not persisted: every run starts on the home page with the assistant
// closed. Created on first use from any thread; read and written on the main thread.
class MainNavigator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainNavigator)
public:
    MainNavigator() = default;
    static MainNavigator& shared();

    [[nodiscard]] MainSection section() const { return m_section; }
    // A write of the section already shown changes nothing (the page keeps its state).
    void setSection(MainSection section);
    [[nodiscard]] bool assistantOpen() const { return m_assistantOpen; }
    void setAssistantOpen(bool open);

Q_SIGNALS:
    void sectionChanged(MainSection section);
    void assistantOpenChanged(bool open);

private:
    MainSection m_section = MainSection::dictation;
    bool m_assistantOpen = false;
};
