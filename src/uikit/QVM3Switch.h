#pragma once

#include "uikit/FrameTicker.h"
#include "uikit/KitControl.h"
#include "uikit/SwitchLook.h"

// The kit's switch. A press grows the thumb and shows the halo; the release flips the value
// wherever it happens, when the switch is enabled. Space and Return flip it too; a screen reader hears a check
// box named by the row beside it.
class QVM3Switch final : public KitControl {
    Q_OBJECT
public:
    struct Options {
        SwitchLook::Size size = SwitchLook::Size::regular;
        bool showsIcons = false;
        std::optional<QColor> tint;
        bool reduceMotion = false;
        // The settings pill: the tint is the theme's green in the dark scheme and its text colour in the light one.
        bool pill = false;
    };

    // scheduler: times the thumb's slide; it outlives the switch.
    QVM3Switch(bool isOn, Options options, Scheduler& scheduler, QWidget* parent = nullptr);
    QVM3Switch(bool isOn, Options options, Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    [[nodiscard]] bool isOn() const { return m_isOn; }
    void setOn(bool on); // animated
    void setPressedForShot(bool pressed); // the renderer's pressed frame, without animation
    void setTint(std::optional<QColor> tint);
    [[nodiscard]] SwitchLook currentLook() const; // the frame on screen now
    [[nodiscard]] SwitchLook targetLook() const;

    [[nodiscard]] QSize sizeHint() const override;
    void press() override;
    void addAccessibleState(QAccessible::State& state) const override;

Q_SIGNALS:
    void toggled(bool isOn);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void changeState(bool on, bool pressed);
    [[nodiscard]] bool onTrack(QPointF point) const;

    bool m_isOn;
    bool m_pressed = false;
    Options m_options;
    Clock& m_clock;
    SwitchLook m_from;
    bool m_animating = false;
    FrameTicker m_ticker;
};
