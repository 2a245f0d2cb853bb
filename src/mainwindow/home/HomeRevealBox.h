#pragma once

#include "mainwindow/home/HomeTransition.h"

#include <QWidget>

#include <memory>

class QGraphicsOpacityEffect;

// A block above the history that comes and goes animated (the feedback card, the team banner): the
// box shows the given share of the gap above the block and of the block's height, and the block at
// the same opacity, so what lies below moves along. A box sent away deletes itself once closed.
class HomeRevealBox final : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 20;

    HomeRevealBox(QWidget* block, Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    // Opens from nothing along the curve, or at once without one.
    void open(std::optional<HomeMotion::Curve> curve);
    // Closes along the curve (at once without one), then deletes itself.
    void leave(std::optional<HomeMotion::Curve> curve);
    [[nodiscard]] QWidget* block() const { return m_block; }
    [[nodiscard]] const HomeTransition& motion() const { return m_motion; }
    [[nodiscard]] bool leaving() const { return m_leaving; }
    void settle() { m_motion.settle(); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frame();
    void placeBlock();
    [[nodiscard]] int fullHeight(int width) const;

    QWidget* m_block;
    QGraphicsOpacityEffect* m_fade;
    HomeTransition m_motion;
    bool m_leaving = false;
};
