#pragma once

#include "uikit/FrameTicker.h"

#include <QWidget>

// An endless fall of small paper strips over whatever lies behind; never takes a click.
class QVConfetti final : public QWidget {
    Q_OBJECT
public:
    explicit QVConfetti(QWidget* parent = nullptr);
    QVConfetti(Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);
    void freezeAt(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    FrameTicker m_ticker;
    std::optional<double> m_frozen;
};
