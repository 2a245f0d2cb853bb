#pragma once

#include "uikit/HoverTipState.h"
#include "uikit/KitControl.h"

#include <QPointer>

#include <functional>
#include <memory>

class TipBubble;

// A compact icon button with the kit's hover tip: a soft highlight at once, the tip after the delay.
// The tip floats above the button inside the button's window and never takes a click or the focus; the tip's
// words name the button for screen readers.
class QVIconButton final : public KitControl {
    Q_OBJECT
public:
    struct Options {
        QString symbol;
        double size = 26;
        double symbolPoints = 13;
        QString tip;
        double cornerRadius = 7;
        std::chrono::milliseconds delay { 500 };
        bool forceTip = false;
    };

    // scheduler: times the tip's delay; it outlives the button.
    QVIconButton(Options options, Scheduler& scheduler, QWidget* parent = nullptr);
    ~QVIconButton() override;

    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // Another symbol and tip in place (a play button turning into stop), the hover kept.
    void setFace(const QString& symbol, const QString& tip);
    [[nodiscard]] QString symbol() const { return m_options.symbol; }
    [[nodiscard]] QString tip() const { return m_options.tip; }
    void setOnHoverChange(std::function<void(bool)> callback);
    // The open menu's fill, for the action menu button.
    void setHeld(bool held);
    [[nodiscard]] HoverTipState& tipState() { return m_state; }
    [[nodiscard]] bool tipVisible() const;
    [[nodiscard]] QSize sizeHint() const override;
    void press() override;
    [[nodiscard]] QString ownText() const override { return m_options.tip; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    Options m_options;
    HoverTipState m_state;
    std::function<void()> m_action;
    bool m_held = false;
    QPointer<TipBubble> m_bubble;
};
