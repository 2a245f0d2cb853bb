#pragma once

#include <QToolButton>

class QMenu;

// The window's menu button, as Linux applications without a menu bar show it: three lines that open the program's
// menu. A view with a bar of its own places it there; otherwise it stands in the window's top right corner, keeps
// it when the window is resized and takes no room from the window's content. Tab reaches it; Space and Return open
// the menu.
class WindowMenuButton final : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowMenuButton)
public:
    enum class Placement { inLayout, windowCorner };
    explicit WindowMenuButton(QWidget* parent, Placement placement = Placement::inLayout);
    [[nodiscard]] QMenu* windowMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void keepCorner();

    QMenu* m_menu = nullptr;
};
