#include "mainwindow/home/HomeRevealBox.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

HomeRevealBox::HomeRevealBox(QWidget* block, Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_block(block)
    , m_fade(new QGraphicsOpacityEffect(this))
    , m_motion(clock, scheduler, 0, [this] { frame(); })
{
    // Its height follows its width; a fixed policy would also cap it at the height of its hint's width, which
    // cuts the block's wrapped lines in a narrow page. The column's closing stretch takes any room left.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_block->setParent(this);
    m_block->setGraphicsEffect(m_fade);
    frame();
}

void HomeRevealBox::open(std::optional<HomeMotion::Curve> curve)
{
    m_leaving = false;
    m_motion.moveTo(1, curve);
}

void HomeRevealBox::leave(std::optional<HomeMotion::Curve> curve)
{
    m_leaving = true;
    if (m_motion.value() == 0 && !m_motion.isRunning()) {
        frame();
        return;
    }
    m_motion.moveTo(0, curve);
}

int HomeRevealBox::fullHeight(int width) const
{
    const int block = m_block->hasHeightForWidth() ? m_block->heightForWidth(width) : m_block->sizeHint().height();
    return gap + block;
}

int HomeRevealBox::heightForWidth(int width) const
{
    const double shown = std::clamp(m_motion.value(), 0.0, 1.0);
    return int(std::lround(shown * fullHeight(width)));
}

QSize HomeRevealBox::sizeHint() const
{
    const int width = m_block->sizeHint().width();
    return QSize(width, heightForWidth(width));
}

QSize HomeRevealBox::minimumSizeHint() const
{
    return QSize(m_block->minimumSizeHint().width(), 0);
}

bool HomeRevealBox::event(QEvent* event)
{
    // The block changed its size (the feedback card grows its form): the box follows.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeBlock();
    }
    return QWidget::event(event);
}

void HomeRevealBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBlock();
}

void HomeRevealBox::placeBlock()
{
    // The block keeps its own height; the box clips it while it opens or closes.
    m_block->setGeometry(0, gap, width(), fullHeight(width()) - gap);
}

void HomeRevealBox::frame()
{
    const double shown = std::clamp(m_motion.value(), 0.0, 1.0);
    m_fade->setOpacity(shown);
    // Fully shown, the block paints directly (an active effect paints it through a pixmap).
    m_fade->setEnabled(shown < 1);
    updateGeometry();
    if (m_leaving && !m_motion.isRunning() && m_motion.value() == 0) {
        hide();
        deleteLater();
    }
}
