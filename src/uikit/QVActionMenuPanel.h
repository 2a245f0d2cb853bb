#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "uikit/QVActionMenuItem.h"
#include "uikit/QVActionMenuView.h"

// The one open action menu of the program, in a floating panel that never takes the focus. It closes
// on Escape (which it swallows), on a click anywhere else, when the program loses the activation,
// when another menu opens, and after an item was picked (whose action then runs on the next turn).
class QVActionMenuPanel final : public QObject {
    Q_OBJECT
public:
    static QVActionMenuPanel& shared();

    void present(QList<QVActionMenuItem> items, QWidget* anchor, std::function<void()> onClose);
    void close();
    [[nodiscard]] bool isOpen() const { return m_panel != nullptr; }
    [[nodiscard]] QVActionMenuView* panel() const { return m_panel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVActionMenuPanel() = default;

    QPointer<QVActionMenuView> m_panel;
    QPointer<QWidget> m_anchor; // its own click toggles the menu, so the filter leaves it alone
    std::function<void()> m_onClose;
};
