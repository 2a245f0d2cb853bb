#pragma once

#include "mainwindow/home/HomeSavePanel.h"

#include <QStringList>

// A save panel whose user at once picks what the test says; it keeps each name and title it offered.
class ScriptedSavePanel final : public HomeSavePanel {
public:
    [[nodiscard]] bool askForPath(
        QWidget*, const QString& name, const QString& title, std::function<void(const QString&)> chosen) override
    {
        offered << name << title;
        chosen(destination);
        return true;
    }
    QStringList offered;
    QString destination;
};
