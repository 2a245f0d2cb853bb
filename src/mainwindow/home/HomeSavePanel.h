#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <functional>

class QWidget;

// Where the home page asks the user to save a file. Main thread only.
class HomeSavePanel {
public:
    virtual ~HomeSavePanel() = default;
    // Opens the panel over parent, never blocking the caller: chosen runs only when the user confirms a path.
    // False when no panel can open.
    [[nodiscard]] virtual bool askForPath(QWidget* parent, const QString& suggestedName, const QString& title,
        std::function<void(const QString& chosenPath)> chosen)
        = 0;
};

// No panel: nothing can be saved (said each time).
class NullHomeSavePanel final : public HomeSavePanel, public NullRole {
public:
    [[nodiscard]] bool askForPath(QWidget* parent, const QString& suggestedName, const QString& title,
        std::function<void(const QString& chosenPath)> chosen) override;
};
