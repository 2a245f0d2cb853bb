#pragma once

#include "uikit/QVActionMenuItem.h"

#include <QWidget>

#include <functional>

class QVIconButton;
class Scheduler;

// The ellipsis button at the end of a row: builds its items when clicked and opens them in the
// shared action menu; a second click closes it. Its tip and its menu are timed by the scheduler, which outlives it.
class QVActionMenuButton final : public QWidget {
    Q_OBJECT
public:
    QVActionMenuButton(const QString& help, double size, std::function<QList<QVActionMenuItem>()> items,
        Scheduler& scheduler, QWidget* parent = nullptr);

    void setOnHoverChange(std::function<void(bool)> callback);
    [[nodiscard]] bool isOpen() const { return m_open; }
    void toggle();

private:
    Scheduler& m_scheduler;
    QVIconButton* m_button;
    std::function<QList<QVActionMenuItem>()> m_items;
    bool m_open = false;
};
