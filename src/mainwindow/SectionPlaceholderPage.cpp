/*
 * Lays out a section's title above a line saying it is not available yet, both aligned to the top
 * of the page.
 */
#include "mainwindow/SectionPlaceholderPage.h"

#include "core/Localization.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"

#include <QVBoxLayout>

SectionPlaceholderPage::SectionPlaceholderPage(MainSection section, QWidget* parent)
    : QWidget(parent)
    , m_section(section)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 24, 40, 40);
    column->setSpacing(10);
    // Comes before displayTitleFont below, so the display fonts are registered when the title asks
    // for one.
    DisplayFonts::registerDisplayFonts();
    column->addWidget(
        new KitText(MainSections::title(section), displayTitleFont(34), [](const QVTheme& t) { return t.text(); }));
    column->addWidget(new KitText(
        message(), KitPaint::systemFont(14), [](const QVTheme& t) { return t.textAt(0.64); }, true));
    // Takes up the leftover height, so the two texts stay at the top instead of spreading down the
    // page.
    column->addStretch(1);
}

QString SectionPlaceholderPage::message()
{
    return translate(QStringLiteral("Questa sezione non è ancora disponibile in questa versione di Quenvale."),
        QStringLiteral("This section isn't available in this version of Quenvale yet."));
}
