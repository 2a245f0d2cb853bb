/*
 * Declares a button whose stored action can be started by the mouse, by press() or by trigger(),
 * which the other two end in. The pressed flag serves the look and the mouse handling; press() and
 * trigger() leave it alone.
 */
#pragma once

#include "uikit/KitControl.h"

#include <functional>

// The banner's primary action: ink on a cream capsule in both schemes, 85 % opaque while pressed.
class BannerPillButton final : public KitControl {
    Q_OBJECT
public:
    explicit BannerPillButton(const QString& label, QWidget* parent = nullptr);

    // Replaces the action set before; while none is set, trigger() does nothing.
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void setPressed(bool pressed);
    [[nodiscard]] bool isPressed() const { return m_pressed; }
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] double opacity() const { return m_pressed ? 0.85 : 1.0; }
    void trigger();
    void press() override { trigger(); }
    [[nodiscard]] QString ownText() const override { return m_label; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_label;
    bool m_pressed = false;
    std::function<void()> m_action;
};
