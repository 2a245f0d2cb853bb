#pragma once

#include "uikit/ButtonLook.h"
#include "uikit/KitControl.h"

#include <functional>

// A kit button: paints its ButtonLook, one line of label, and runs its action on release inside, on Space and on
// Return while it has the focus.
class QVButton final : public KitControl {
    Q_OBJECT
public:
    struct Options {
        ButtonLook::Style style = ButtonLook::Style::primary;
        bool compact = false;
        bool danger = false;
        bool fullWidth = false;
    };

    QVButton(const QString& label, Options options, QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void setLabel(const QString& label);
    void setPressed(bool pressed); // the renderer shows the pressed state with it
    [[nodiscard]] bool isPressed() const { return m_pressed; }
    [[nodiscard]] ButtonLook look() const;
    // Runs the action when enabled (Return and Escape of a modal card come here too).
    void trigger();
    void press() override { trigger(); }
    [[nodiscard]] QString ownText() const override { return m_label; }
    [[nodiscard]] QString label() const { return m_label; }
    // The button Return presses in its dialog or card: screen readers hear it as the default.
    void setDefault(bool isDefault) { m_default = isDefault; }
    void addAccessibleState(QAccessible::State& state) const override { state.defaultButton = m_default; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_label;
    Options m_options;
    bool m_pressed = false;
    bool m_default = false;
    std::function<void()> m_action;
};
