#pragma once

#include "mainwindow/home/HomeSavePanel.h"

// Qt's save dialog (the desktop's own through the portal where one exists), window-modal, opening in the music
// folder (else the home folder).
class DialogHomeSavePanel final : public HomeSavePanel {
public:
    [[nodiscard]] bool askForPath(QWidget* parent, const QString& suggestedName, const QString& title,
        std::function<void(const QString& chosenPath)> chosen) override;
};
