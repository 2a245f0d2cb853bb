/*
 * Builds the insights window on first demand from the stored sources, settings and scheduler;
 * later calls bring forward or hide that same widget.
 */
#include "insights/AnalyticsWindowController.h"

#include "insights/InsightsView.h"
#include "uikit/WindowFit.h"
#include "uikit/WindowPlacement.h"

#include <QVBoxLayout>
#include <QWidget>

AnalyticsWindowController::~AnalyticsWindowController()
{
    // The window has no parent to delete it, so the controller does; deleting the null pointer of
    // a window never made does nothing.
    delete m_window.data();
}

void AnalyticsWindowController::show()
{
    if (!m_window) {
        auto* window = new QWidget;
        window->setWindowTitle(windowTitle);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new InsightsView(std::nullopt, false, InsightsView::Services::program(m_sources, m_defaults, m_scheduler)));
        WindowFit::keepOnScreen(window, QSize(940, 720), QSize(820, 560));
        m_window = window;
    }
    bringWindowToFront(m_window);
}

void AnalyticsWindowController::hide()
{
    if (m_window)
        m_window->hide();
}
