#include "mainwindow/home/DictationHomeServices.h"

#include "account/AuthSession.h"
#include "core/AccountScope.h"
#include "history/LifetimeSyncer.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "mainwindow/home/HomeFeedbackSending.h"
#include "mainwindow/home/HomeProblemReporting.h"
#include "mainwindow/MainSectionRouting.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "textproc/CurrentAccount.h"
#include "uikit/QVToastCenter.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

DictationHomeServices DictationHomeServices::shared(std::shared_ptr<HomeAudioPlaying> player, AuthSession* session)
{
    DictationHomeServices s;
    s.remoteCacheFile = [] { return LifetimeSyncer::remoteCacheURL(currentAccountScope()); };
    s.session = session;
    s.toasts = &QVToastCenter::shared();
    s.clipboard = Facility<Clipboard>::get();
    s.runSavePanel = runQtSavePanel;
    s.player = std::move(player);
    s.reporter = HomeProblemReporting::makeReal();
    s.feedback = HomeFeedbackSending::makeReal();
    s.learnContext = [] { return CurrentAccount::learnContext(); };
    s.clock = &Clock::system();
    s.scheduler = &Scheduler::main();
    return s;
}

SlotInventory DictationHomeServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    // learnedCorrectionsFile and zone are values, not slots.
    const auto& [history, localStats, remoteCacheFile, session, toasts, clipboard, audioURL, deleteAudio, audioTools,
        runSavePanel, reprocess, player, reporter, feedback, learnedCorrectionsFile, learnContext, sections, clock,
        scheduler, zone]
        = *this;
    return SlotInventory("DictationHomeServices")
        .slot("history", history)
        .slot("localStats", localStats)
        .slot("remoteCacheFile", remoteCacheFile)
        .slot("session", session)
        .slot("toasts", toasts)
        .slot("clipboard", clipboard)
        .slot("audioURL", audioURL)
        .slot("deleteAudio", deleteAudio)
        .slot("audioTools", audioTools)
        .slot("runSavePanel", runSavePanel)
        .slot("reprocess", reprocess)
        .slot("player", player)
        .slot("reporter", reporter)
        .slot("feedback", feedback)
        .slot("learnContext", learnContext)
        .role("sections", sections)
        .slot("clock", clock)
        .slot("scheduler", scheduler);
}

void runQtSavePanel(QWidget* parent, const QString& suggestedName, const QString& title,
    std::function<void(const QString& chosenPath)> chosen)
{
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    dialog->setDirectory(folder);
    dialog->selectFile(suggestedName);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& path) {
        if (!path.isEmpty() && chosen)
            chosen(path);
    });
    dialog->open();
}
