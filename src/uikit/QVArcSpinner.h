#pragma once

#include <QTimer>
#include <QWidget>

// A small indeterminate progress: a turning open arc, 12 points across, centred in a square of the given side.
class QVArcSpinner final : public QWidget {
public:
    explicit QVArcSpinner(int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};
