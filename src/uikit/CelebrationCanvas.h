#pragma once

#include "uikit/FrameTicker.h"

#include <QWidget>

#include <optional>

// A decorative canvas drawn every frame from the seconds since it came on screen; takes no input.
class CelebrationCanvas : public QWidget {
    Q_OBJECT
public:
    CelebrationCanvas(Clock& clock, Scheduler& scheduler, QWidget* parent);
    // The renderer's still frame at a fixed time (no ticking).
    void freezeAt(double seconds);

protected:
    [[nodiscard]] double seconds() const;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    FrameTicker m_ticker;
    std::optional<double> m_frozen;
};
