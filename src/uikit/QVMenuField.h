#pragma once

#include "uikit/KitControl.h"
#include "uikit/MenuFieldLook.h"

#include <QPointer>

// A compact drop-down field: shows the current choice and opens a list below itself with a check at
// the current one. Picking a row writes its value and closes the list. The list is a popover that
// never takes the focus; a click outside it (here or in another program) or Escape closes it. With the focus on
// the field, Space and Return open it, the arrows move through its rows and Return picks one; closed, the arrows
// step the choice itself. Screen readers hear a combo box named by its row with the current label as its value.
class QVMenuField final : public KitControl {
    Q_OBJECT
public:
    QVMenuField(MenuFieldLook::Options options, QVariant selection, QWidget* parent = nullptr);
    ~QVMenuField() override;

    [[nodiscard]] QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& value);
    [[nodiscard]] bool isOpen() const { return m_list != nullptr; }
    [[nodiscard]] QWidget* list() const { return m_list; } // the popover while open
    void setOpen(bool open);
    void pick(int index);
    [[nodiscard]] MenuFieldLook look() const;
    // The rows the popover holds (the renderer lays them into a scene of its own).
    [[nodiscard]] QWidget* makeList();

    [[nodiscard]] QSize sizeHint() const override;
    void press() override { setOpen(!isOpen()); }
    void addAccessibleState(QAccessible::State& state) const override;
    [[nodiscard]] QString accessibleValue() const override { return look().label; }
    // The row the arrows have reached in the open list (the selected one when it opens).
    [[nodiscard]] int keyRow() const { return m_keyRow; }
    void setKeyRow(int row);
    [[nodiscard]] int optionCount() const { return int(m_options.size()); }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    MenuFieldLook::Options m_options;
    QVariant m_selection;
    QPointer<QWidget> m_list;
    int m_keyRow = -1;
};
