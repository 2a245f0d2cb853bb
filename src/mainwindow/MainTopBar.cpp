/*
 * Lays out the top strip and runs the life of the what's-new popover. Opening makes a new panel
 * and a popover around it; the popover's dismissed signal leads to closeWhatsNew, which drops the
 * pointer so that the next press can open another. The dot is cleared separately, by the panel's
 * callback.
 */
#include "mainwindow/MainTopBar.h"

#include "core/NotchedScreen.h"
#include "mainwindow/QVDictationToggle.h"
#include "mainwindow/WhatsNewButton.h"
#include "mainwindow/WhatsNewNotes.h"
#include "mainwindow/WhatsNewPanel.h"
#include "uikit/KitPopover.h"
#include "uikit/WindowMenuButton.h"

#include <QHBoxLayout>

// With no screens given the Null ones stand in, because the body dereferences m_screens to decide
// the dot.
MainTopBar::MainTopBar(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<const NotchedScreen> screens,
    std::function<void(bool)> setGlobalDictationEnabled, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_screens(screens ? std::move(screens) : std::make_shared<NullNotchedScreen>())
    , m_toggle(new QVDictationToggle(m_defaults, scheduler, std::move(setGlobalDictationEnabled)))
    , m_news(new WhatsNewButton)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 14, 20, 6);
    row->setSpacing(14);
    row->addStretch(1);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    row->addWidget(m_news, 0, Qt::AlignVCenter);
    // The program fills its menu when the window first shows.
    row->addWidget(new WindowMenuButton(this), 0, Qt::AlignVCenter);
    m_news->setUnseen(WhatsNewNotes::hasUnseenWhatsNew(m_defaults, *m_screens));
    m_news->setAction([this] { openWhatsNew(); });
}

MainTopBar::~MainTopBar()
{
    delete m_popover.data();
}

bool MainTopBar::unseenNews() const
{
    return m_news->unseen();
}

WhatsNewPanel* MainTopBar::whatsNewPanel() const
{
    // The cast holds because openWhatsNew is the one place that makes the popover, with a
    // WhatsNewPanel as its content.
    return m_popover ? static_cast<WhatsNewPanel*>(m_popover->content()) : nullptr;
}

void MainTopBar::openWhatsNew()
{
    if (m_popover)
        return;
    auto* panel = new WhatsNewPanel(m_defaults, m_screens, [this] { markNewsSeen(); });
    m_popover = new KitPopover(m_news, panel, 0, double(WhatsNewPanel::panelWidth));
    connect(m_popover, &KitPopover::dismissed, this, [this] { closeWhatsNew(); });
    m_popover->popUp();
}

void MainTopBar::closeWhatsNew()
{
    // This runs inside the popover's own dismissed signal, hence dismissLater and not a delete.
    // Clearing the pointer at once makes showWhatsNew false straight away.
    if (m_popover)
        m_popover->dismissLater();
    m_popover = nullptr;
}

void MainTopBar::markNewsSeen()
{
    m_news->setUnseen(false);
}
