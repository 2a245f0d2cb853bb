#pragma once

#include "uikit/QVActionMenuItem.h"
#include "uikit/QVActionMenuView.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class OutsideClickWatcher;

// The one open action menu of the program, in a floating panel that never takes the focus. It closes
// on Escape (which it swallows), on a click anywhere else (in another program too), when the program
// loses the activation,
// when another menu opens, and after an item was picked (whose action then runs on the next turn).
class QVActionMenuPanel final : public QObject {
    Q_OBJECT
public:
    static QVActionMenuPanel& shared();

    // The menu's entrance is timed by the scheduler of the one who opens it (it outlives the menu).
    void present(QList<QVActionMenuItem> items, QWidget* anchor, std::function<void()> onClose, Scheduler& scheduler);
    void close();
    [[nodiscard]] bool isOpen() const { return m_panel != nullptr; }
    [[nodiscard]] QVActionMenuView* panel() const { return m_panel; }

private:
    QVActionMenuPanel();
    ~QVActionMenuPanel() override;

    QPointer<QVActionMenuView> m_panel;
    std::unique_ptr<OutsideClickWatcher> m_watcher; // the anchor's own click toggles, so it is left alone
    std::function<void()> m_onClose;
};
