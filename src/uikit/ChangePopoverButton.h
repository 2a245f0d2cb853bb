#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class KitPopover;
class QVButton;

// A soft button (for example "Change") that opens a popover below itself holding the caller's
// content, padded 16 and exactly 300 wide. Nothing inside the content closes it: the button pressed
// again or a click outside does. The content is built anew at every opening.
class ChangePopoverButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr double contentPadding = 16;
    static constexpr double popoverWidth = 300;

    ChangePopoverButton(const QString& label, std::function<QWidget*()> content, QWidget* parent = nullptr);
    ~ChangePopoverButton() override;

    [[nodiscard]] bool isOpen() const { return m_popover != nullptr; }
    void setOpen(bool open);
    [[nodiscard]] KitPopover* popover() const { return m_popover; }
    [[nodiscard]] QVButton* button() const { return m_button; }

private:
    QVButton* m_button;
    std::function<QWidget*()> m_content;
    QPointer<KitPopover> m_popover;
};
