#include "app/MainWindowPages.h"

#include "mainwindow/SectionPlaceholderPage.h"

namespace MainWindowPages {

MainPageFactory factory()
{
    return [](MainSection section, QWidget* parent) -> QWidget* {
        // Each section's page joins here when its subsystem lands.
        return new SectionPlaceholderPage(section, parent);
    };
}

} // namespace MainWindowPages
