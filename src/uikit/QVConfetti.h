#pragma once

#include "uikit/CelebrationCanvas.h"

#include <QWidget>

// An endless fall of small paper strips over whatever lies behind; never takes a click.
class QVConfetti final : public CelebrationCanvas {
    Q_OBJECT
public:
    QVConfetti(Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
