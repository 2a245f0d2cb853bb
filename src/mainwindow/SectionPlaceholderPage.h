#pragma once

#include "mainwindow/MainSection.h"

#include <QWidget>

// The page of a section this build does not have yet: its title and a line that says so.
class SectionPlaceholderPage final : public QWidget {
    Q_OBJECT
public:
    explicit SectionPlaceholderPage(MainSection section, QWidget* parent = nullptr);

    [[nodiscard]] MainSection section() const { return m_section; }
    [[nodiscard]] static QString message();

private:
    MainSection m_section;
};
