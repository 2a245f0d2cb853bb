#pragma once

#include "uikit/CelebrationCanvas.h"

#include <QColor>
#include <QWidget>

// A tick drawing itself in a growing disc inside a ring of pulsing rays; runs until removed.
class QVCheckBurst final : public CelebrationCanvas {
    Q_OBJECT
public:
    QVCheckBurst(QColor green, Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_green;
};
