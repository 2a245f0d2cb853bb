#pragma once

#include "core/FileFault.h"

#include <QWidget>

class KitText;
class QVButton;
class QVPanelRow;

class SettingsHost;

// The models folder, the debug switch and the feedback window. Reached only by its page id.
class AdvancedPage final : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedPage(SettingsHost& host, QWidget* parent = nullptr);

    // Asks for a folder, then moves the models there.
    void chooseModelsFolder();
    // Starts the move (see ModelsFolderMover); the row shows its progress and its outcome.
    void moveModelsTo(const QString& folder);

    [[nodiscard]] QString shownPath() const;
    [[nodiscard]] QString statusText() const;

private:
    SettingsHost& m_host;
    void showProgress(int percent);
    void showOutcome(bool ok, const QString& folder, FileFault::Kind fault, const QString& failure);

    QVPanelRow* m_folderRow = nullptr;
    QVButton* m_changeButton = nullptr;
    KitText* m_status = nullptr;
};
