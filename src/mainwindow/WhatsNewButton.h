#pragma once

#include "uikit/KitControl.h"

#include <functional>

// The top bar's chromeless "newspaper" button, with the accent dot while there are unseen notes.
class WhatsNewButton final : public KitControl {
    Q_OBJECT
public:
    static constexpr double symbolPoints = 15;
    static constexpr double dotDiameter = 7;

    explicit WhatsNewButton(QWidget* parent = nullptr);

    void setUnseen(bool unseen);
    [[nodiscard]] bool unseen() const { return m_unseen; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void press() override;
    [[nodiscard]] QString ownText() const override { return toolTip(); }
    // The symbol's box and the dot's, in the button's coordinates (the dot sits on the symbol's
    // top-trailing corner, 4 points further out and 3 up).
    [[nodiscard]] QRectF symbolBox() const;
    [[nodiscard]] QRectF dotBox() const;

    [[nodiscard]] QSize sizeHint() const override { return QSize(26, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_unseen = false;
    std::function<void()> m_action;
};
