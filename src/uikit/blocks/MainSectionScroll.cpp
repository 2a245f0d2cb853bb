#include "uikit/blocks/MainSectionScroll.h"

#include "uikit/SlimScroller.h"

#include <QVBoxLayout>

MainSectionScroll::MainSectionScroll(QWidget* parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Tab goes from control to control; the page itself is no stop (a screen reader would find nothing to read).
    setFocusPolicy(Qt::NoFocus);
    // A page narrower than its blocks' smallest row (a small screen, a large scale) scrolls sideways too.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The window paints the page background; the body stays transparent over it.
    m_column->setContentsMargins(sideMargin, topMargin, sideMargin, bottomMargin);
    m_column->setSpacing(spacing);
    // Held at the top by a closing stretch, not by a top alignment: an aligned layout is as tall as its
    // blocks' hints, shorter than the height their wrapped texts need in a narrow window, and squeezes them.
    m_column->setAlignment(Qt::AlignLeading);
    m_column->addStretch(1);
    setWidget(m_content);
    // The window paints the page background; the body stays transparent over it (setWidget turns
    // the content's own fill on).
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    keepSlimScroller(this);
}

void MainSectionScroll::addBlock(QWidget* block)
{
    m_column->insertWidget(m_column->count() - 1, block);
}

void MainSectionScroll::clearBlocks()
{
    while (m_column->count() > 1) {
        QLayoutItem* item = m_column->takeAt(0);
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}
