/*
 * Builds the page with the models folder, the debug switch and the feedback button, and follows a
 * folder move while it runs. The move itself belongs to the host's mover: the page asks it to
 * start, then its progress and finish signals drive the status line, the button and the path
 * shown. Because the mover is reached through the host and not owned here, the page may be built
 * in the middle of a move and picks up its current percentage.
 */
#include "settings/AdvancedPage.h"

#include "core/SettingsKeys.h"

#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"
#include "settings/ModelsFolderMover.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsWidgets.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelRow.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QFileDialog>
#include <QPointer>
#include <QVBoxLayout>

AdvancedPage::AdvancedPage(SettingsHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    auto* layout = SettingsWidgets::column(this, 0);
    auto* page = new QVPanelPage(translate(QStringLiteral("Avanzate"), QStringLiteral("Advanced")));
    layout->addWidget(page);

    auto* models = new QVPanelGroup(translate(QStringLiteral("Modelli AI"), QStringLiteral("AI models")));
    auto* control = new QWidget;
    auto* controlColumn = SettingsWidgets::column(control, 6);
    m_changeButton = SettingsWidgets::softButton(
        translate(QStringLiteral("Modifica"), QStringLiteral("Change")), [this] { chooseModelsFolder(); });
    controlColumn->addWidget(m_changeButton, 0, Qt::AlignRight);
    m_folderRow = new QVPanelRow({ translate(QStringLiteral("Cartella dei modelli"), QStringLiteral("Models folder")),
                                     modelsDirectory(m_host.defaults()), {}, false },
        control);
    models->addRow(m_folderRow);
    // Stays hidden until a move gives it something to say; statusText() relies on this hidden flag
    // to tell an idle line from a live one.
    m_status = SettingsWidgets::quietText({}, 12, true);
    m_status->hide();
    auto* statusBlock = new QWidget;
    auto* statusLayout = SettingsWidgets::column(statusBlock, 0);
    statusLayout->setContentsMargins(20, 0, 20, 14);
    statusLayout->addWidget(m_status);
    models->addRow(statusBlock);
    page->addContent(models);

    auto* diagnostics = new QVPanelGroup(translate(QStringLiteral("Diagnostica"), QStringLiteral("Diagnostics")));
    // The callback holds a reference to the defaults instead of the page, so those defaults must
    // outlive the toggle.
    diagnostics->addRow(new QVPanelToggle(translate(QStringLiteral("Modalità debug (salva le trascrizioni nel log)"),
                                              QStringLiteral("Debug mode (save transcripts to the log)")),
        {}, false, readSetting(m_host.defaults(), SettingsKeys::debugMode), m_host.scheduler(),
        [&defaults = m_host.defaults()](bool on) { writeSetting(defaults, SettingsKeys::debugMode, on); }));
    diagnostics->addRow(new QVPanelSep);
    diagnostics->addRow(new QVPanelRow(
        { QStringLiteral("Feedback"),
            translate(QStringLiteral("Segnala un problema o un'idea"), QStringLiteral("Report a problem or an idea")),
            {}, false },
        SettingsWidgets::softButton(translate(QStringLiteral("Invia feedback…"), QStringLiteral("Send feedback…")),
            [this] { Q_EMIT m_host.feedbackRequested(); })));
    page->addContent(diagnostics);

    // Connected after the row, button and status line exist, as both slots use them without a null
    // check.
    ModelsFolderMover& mover = m_host.modelsMover();
    connect(&mover, &ModelsFolderMover::progressed, this, &AdvancedPage::showProgress);
    connect(&mover, &ModelsFolderMover::finished, this, &AdvancedPage::showOutcome);
    // Signals sent before this page existed are lost to it. Without this catch-up the button would
    // stay enabled during a running move until the next progress signal.
    if (mover.isRunning())
        showProgress(mover.percent());
}

void AdvancedPage::chooseModelsFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this,
        translate(QStringLiteral("Usa questa cartella"), QStringLiteral("Use this folder")),
        modelsDirectory(m_host.defaults()), QFileDialog::ShowDirsOnly);
    // The dialog answers an empty string when the user cancels; nothing starts and the shown path
    // stays.
    if (chosen.isEmpty())
        return;
    moveModelsTo(chosen);
}

void AdvancedPage::moveModelsTo(const QString& folder)
{
    // The local servers stop only once every file arrived.
    if (m_host.modelsMover().start(folder, [host = QPointer<SettingsHost>(&m_host)] {
            if (host)
                Q_EMIT host->localEnginesStopRequested();
        }))
        showProgress(0);
}

// Serves the first 0 percent, the mover's signals and a page opened mid-move alike, so it sets the
// whole look each time. The ink is set again because an earlier failure may have left the line
// red.
void AdvancedPage::showProgress(int percent)
{
    m_changeButton->setEnabled(false);
    m_status->setInk([](const QVTheme& t) { return t.textAt(0.64); });
    // The second percent sign is literal text: 42 gives "Moving the models… 42%".
    m_status->setText(translate(
        QStringLiteral("Sposto i modelli… %1%").arg(percent), QStringLiteral("Moving the models… %1%").arg(percent)));
    m_status->show();
}

// Ends what showProgress() began: the button comes back on success and on failure alike, so a
// failed move can be tried again.
void AdvancedPage::showOutcome(bool ok, const QString& folder, FileFault::Kind fault, const QString& failure)
{
    m_changeButton->setEnabled(true);
    if (ok) {
        // On success the new path in the row is the message, so the status line is emptied along
        // with its tooltip, which may still hold an earlier failure.
        m_folderRow->setCaption(folder);
        m_status->hide();
        m_status->setText({});
        m_status->setToolTip({});
        return;
    }
    m_status->setInk([](const QVTheme&) { return rgba8(229, 72, 77); });
    // The cause in the interface language; the system's own words (in the desktop's language) stay a hover away.
    m_status->setText(translate(QStringLiteral("Spostamento non riuscito (%1): i modelli restano in %2."),
        QStringLiteral("Couldn't move the models (%1): they stay in %2."))
                          .arg(FileFault::clause(fault), modelsDirectory(m_host.defaults())));
    m_status->setToolTip(failure);
    m_status->show();
}

QString AdvancedPage::shownPath() const
{
    return m_folderRow->caption();
}

QString AdvancedPage::statusText() const
{
    // isVisible() is false while a parent is not shown, even if the line itself was asked to show.
    // Testing isHidden() as well lets the text be read before the window is on screen.
    return m_status->isVisible() || !m_status->isHidden() ? m_status->text() : QString();
}
