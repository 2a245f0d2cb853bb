#pragma once

#include "uikit/FrameTicker.h"

#include <QColor>
#include <QWidget>

// A tick drawing itself in a growing disc inside a ring of pulsing rays; runs until removed.
class QVCheckBurst final : public QWidget {
    Q_OBJECT
public:
    explicit QVCheckBurst(QColor green, QWidget* parent = nullptr);
    QVCheckBurst(QColor green, Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);
    // The renderer's still frame at a fixed time (no ticking).
    void freezeAt(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_green;
    FrameTicker m_ticker;
    std::optional<double> m_frozen;
};
