#include "mainwindow/blocks/MainSectionScroll.h"

#include <QVBoxLayout>

MainSectionScroll::MainSectionScroll(QWidget* parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The window paints the page background; the body stays transparent over it.
    m_column->setContentsMargins(sideMargin, topMargin, sideMargin, bottomMargin);
    m_column->setSpacing(spacing);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    setWidget(m_content);
    // The window paints the page background; the body stays transparent over it (setWidget turns
    // the content's own fill on).
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
}

void MainSectionScroll::addBlock(QWidget* block)
{
    m_column->addWidget(block);
}
