#include "insights/AnalyticsWindowController.h"

#include "insights/InsightsView.h"
#include "uikit/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

AnalyticsWindowController::~AnalyticsWindowController()
{
    delete m_window.data();
}

void AnalyticsWindowController::show()
{
    if (!m_window) {
        auto* window = new QWidget;
        window->setWindowTitle(windowTitle);
        window->setMinimumSize(820, 560);
        window->resize(940, 720);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new InsightsView(std::nullopt, false));
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        m_window = window;
    }
    bringWindowToFront(m_window);
}

void AnalyticsWindowController::hide()
{
    if (m_window)
        m_window->hide();
}
