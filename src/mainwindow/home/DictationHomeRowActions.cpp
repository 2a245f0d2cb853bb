/*
 * Carries out what the user asks of a history row. The page keeps the passing state (the hovered,
 * edited, retried and renamed rows) and the rows are refreshed from it. Changes go to the history
 * store, which may have lost the record meanwhile: a refused update or removal ends in the same
 * "no longer there" toast. Retry and export work on the thread pool and come back through onMain;
 * the page may be gone by then, so late callbacks test a QPointer or the m_alive token before
 * touching it.
 */
#include "mainwindow/home/DictationHomeView.h"

#include "core/FileFault.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "history/TranscriptionHistoryStore.h"
#include "learning/ExplicitCorrection.h"
#include "mainwindow/home/AudioExport.h"
#include "mainwindow/home/CorrectionEditor.h"
#include "mainwindow/home/HistoryRowView.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "mainwindow/home/HomeDictationAudio.h"
#include "mainwindow/home/HomeProblemReporting.h"
#include "mainwindow/home/HomeReadings.h"
#include "mainwindow/home/HomeRules.h"
#include "mainwindow/home/HomeSavePanel.h"
#include "platform/AudioTools.h"
#include "platform/Clipboard.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "uikit/blocks/AudioRenameSheet.h"
#include "uikit/blocks/SheetOverlay.h"
#include "uikit/QVToastCenter.h"

#include <QPointer>
#include <QThreadPool>

// What the history's rows do: hover and notices, the clipboard, the correction editor, playback, the problem
// report, the row's menu (the AI edit undone and redone, the retry, the rename, the export, the deletion).

namespace {

QString recordGoneText()
{
    return translate(
        QStringLiteral("Questa dettatura non c'è più"), QStringLiteral("This dictation is no longer there"));
}

} // namespace

// Moving from row A to row B can bring B's enter before A's leave. m_hoveredRow is then already B,
// so A's leave matches nothing and returns without a refresh.
void DictationHomeView::rowHoverChanged(bool inside, const TranscriptionRecord& record)
{
    if (inside) {
        m_hoveredRow = record.id;
    } else if (m_hoveredRow == record.id) {
        // Another row entered first keeps its highlight.
        m_hoveredRow.reset();
    } else {
        return;
    }
    refreshRows();
}

void DictationHomeView::setHoveringRowAction(bool hovering)
{
    m_hoveringRowAction = hovering;
    refreshRows();
}

// Logs and shows the failure itself, so a caller only has to stop on false and must not add a
// toast of its own.
bool DictationHomeView::writeClipboard(const QString& text)
{
    if (m_s.clipboard->setText(text))
        return true;
    qv::log(QStringLiteral("home: copia negli appunti non riuscita (") + m_s.clipboard->unavailableReason()
        + QStringLiteral(")"));
    toast(translate(QStringLiteral("Copia non riuscita"), QStringLiteral("Couldn't copy")), false);
    return false;
}

void DictationHomeView::toast(const QString& text, bool success)
{
    m_s.toasts->showToast(text, success ? QVToastCenter::Kind::success : QVToastCenter::Kind::off);
}

void DictationHomeView::copyTranscript(const TranscriptionRecord& record)
{
    if (!writeClipboard(record.finalText))
        return;
    toast(translate(QStringLiteral("Trascrizione copiata"), QStringLiteral("Transcription copied")), true);
}

// The draft, the notice and the edited row are all set before refreshRows, so the rows never see
// half of the change. There is one draft for the page: opening a second row's editor replaces the
// first one's text.
void DictationHomeView::openCorrectionEditor(const TranscriptionRecord& record)
{
    m_editDraft = record.finalText;
    m_rowNotice.reset();
    m_editingRow = record.id;
    refreshRows();
    const QString id = record.id;
    auto focusEditor = [this, id] {
        for (HistoryRowView* row : rowViews()) {
            if (row->model().record.id == id && row->editor())
                row->editor()->focusText();
        }
    };
    // At once, so keys already queued behind the click land in the editor rather than the search field;
    // again on the next turn, for an editor that only becomes visible once the rows are laid out.
    focusEditor();
    // The scheduled call holds a bare this, so the token has to be tested before any member is
    // read. The id test covers an editor cancelled, or opened on another row, before the call
    // runs.
    std::weak_ptr<bool> alive = m_alive;
    m_s.scheduler->schedule(std::chrono::milliseconds(0), [this, alive, id, focusEditor] {
        if (alive.expired() || m_editingRow != id)
            return;
        focusEditor();
    });
}

void DictationHomeView::setEditDraft(const QString& draft)
{
    m_editDraft = draft;
    refreshRows();
}

// The abandoned text stays in m_editDraft, but openCorrectionEditor overwrites it before the next
// edit.
void DictationHomeView::cancelCorrection()
{
    m_editingRow.reset();
    refreshRows();
}

// The editor closes first, whatever comes of the saving. In demo mode, or with no history, the
// correction then goes no further and nothing is announced.
void DictationHomeView::saveCorrection(const TranscriptionRecord& record)
{
    const QString correction = m_editDraft;
    m_editingRow.reset();
    refreshRows();
    if (demoMode() || !m_s.history)
        return;
    // These settings decide only whether the correction may be learned from; the text is handed
    // over for saving either way.
    const bool learn = HomeRules::learnsFromCorrections(readSetting(*m_s.defaults, SettingsKeys::historyEnabled),
        localDataStorageEnabled(*m_s.defaults), readSetting(*m_s.defaults, SettingsKeys::werCapture));
    const auto context = m_s.readings->learnContext();
    const auto outcome = ExplicitCorrection::saveExplicitCorrection(
        record.id, correction, *m_s.history, m_s.learnedCorrectionsFile, learn, now().toUTC(), *context);
    // An unchanged text passes in silence and a plain save gets a toast, while learning or
    // unlearning shows a notice on the row itself.
    switch (outcome.kind) {
    case ExplicitCorrection::Outcome::Kind::unchanged:
        break;
    case ExplicitCorrection::Outcome::Kind::saved:
        toast(translate(QStringLiteral("Correzione salvata"), QStringLiteral("Correction saved")), true);
        break;
    case ExplicitCorrection::Outcome::Kind::unlearned:
        showRowNotice(record.id, HomeRowNotice::Kind::forgotten);
        break;
    case ExplicitCorrection::Outcome::Kind::learned:
        showRowNotice(record.id, HomeRowNotice::Kind::learned);
        break;
    }
}

// Each notice starts its own timer. If a notice for row B replaces one for row A, A's timer finds
// a different notice and leaves it alone, and B's timer clears it later.
void DictationHomeView::showRowNotice(const QString& id, HomeRowNotice::Kind kind)
{
    const HomeRowNotice notice { id, kind };
    m_rowNotice = notice;
    refreshRowsAlong(HomeMotion::noticeIn);
    std::weak_ptr<bool> alive = m_alive;
    // The expiry clears the notice only while it is still the same one.
    m_s.scheduler->schedule(noticeLifetime, [this, alive, notice] {
        if (alive.expired() || m_rowNotice != notice)
            return;
        m_rowNotice.reset();
        refreshRowsAlong(HomeMotion::noticeOut);
    });
}

// Row actions.

void DictationHomeView::togglePlayback(const TranscriptionRecord& record)
{
    // The player announces its change from inside the toggle: the symbols trade places with the spring.
    m_playCurve = HomeMotion::playSpring;
    m_s.player->toggle(record.id, m_s.audio->audioURL(record));
    refreshRows();
    // The curve applies to this toggle only; left set, it would also reach later refreshes.
    m_playCurve.reset();
}

void DictationHomeView::startReport(const TranscriptionRecord& record)
{
    m_reporting = record;
    std::weak_ptr<bool> alive = m_alive;
    // The record stays in m_reporting until the reporter calls back, which may happen after the
    // page is gone.
    m_s.reporter->openReport(record, this, [this, alive] {
        if (!alive.expired())
            m_reporting.reset();
    });
}

// Turns the entries that HomeRowActions allows under these conditions into menu items and ties
// each one's trigger to the page's method for it.
QList<QVActionMenuItem> DictationHomeView::moreMenuItems(
    const TranscriptionRecord& record, const HomeRowActions::Conditions& conditions)
{
    QList<QVActionMenuItem> items;
    for (const auto& entry : HomeRowActions::menuEntries(conditions)) {
        QVActionMenuItem item;
        item.title = entry.title;
        item.icon = entry.icon;
        item.destructive = entry.destructive;
        item.disabled = entry.disabled;
        const auto action = entry.action;
        // The record is captured by value, so the item acts on the record as it was when the menu
        // was built. With the page as the context, the connection ends with it.
        connect(item.trigger.get(), &ActionMenuTrigger::triggered, this, [this, record, action] {
            switch (action) {
            case HomeRowActions::Action::redoAIEdit:
                redoAIEdit(record);
                break;
            case HomeRowActions::Action::undoAIEdit:
                undoAIEdit(record);
                break;
            case HomeRowActions::Action::retry:
                retryTranscript(record);
                break;
            case HomeRowActions::Action::rename:
                startRename(record);
                break;
            case HomeRowActions::Action::exportAudio:
                exportAudio(record);
                break;
            case HomeRowActions::Action::remove:
                deleteRecord(record);
                break;
            }
        });
        items.append(item);
    }
    return items;
}

void DictationHomeView::undoAIEdit(const TranscriptionRecord& record)
{
    storeAndCopy(HomeRowActions::undoneAIEdit(record),
        translate(QStringLiteral("Testo grezzo ripristinato e copiato"), QStringLiteral("Raw text restored and copied")));
}

void DictationHomeView::redoAIEdit(const TranscriptionRecord& record)
{
    storeAndCopy(HomeRowActions::redoneAIEdit(record),
        translate(QStringLiteral("Versione AI ripristinata e copiata"), QStringLiteral("AI version restored and copied")));
}

// Stores the changed record first and copies its text second, so the clipboard never gets a
// version that the history refused. An empty copy means there is nothing to undo or redo, and
// nothing happens. If only the clipboard fails, the stored change remains and writeClipboard's
// toast replaces doneText.
void DictationHomeView::storeAndCopy(const std::optional<TranscriptionRecord>& copy, const QString& doneText)
{
    if (!copy)
        return;
    const bool stored = m_s.history && m_s.history->update(*copy, false, now().toUTC());
    // A demo record is in no history: the page still copies and says so.
    if (!stored && !demoMode()) {
        toast(recordGoneText(), false);
        return;
    }
    if (!writeClipboard(copy->finalText))
        return;
    toast(doneText, true);
}

// Marks the row as retrying, transcribes on a pool thread and ends in finishRetry on the main
// thread.
void DictationHomeView::retryTranscript(const TranscriptionRecord& record)
{
    if (demoMode())
        return;
    m_retrying.insert(record.id);
    refreshRows();
    QPointer<DictationHomeView> self(this);
    std::shared_ptr<HomeDictationAudio> audio = m_s.audio;
    // The result is delivered through the toast centre and not the page, which may be destroyed
    // while the worker runs. The worker only carries the pointer to the page; it is tested on the
    // main thread, where the page lives.
    QObject* context = m_s.toasts;
    QThreadPool::globalInstance()->start([self, audio, record, context] {
        std::variant<TranscriptionRecord, QString> outcome = audio->reprocess(record);
        onMain(context, [self, outcome, id = record.id] {
            if (self)
                self->finishRetry(id, outcome);
        });
    });
}

// The row leaves its retrying state before the outcome is looked at, so an error can't leave it
// stuck. A string in the variant is an error, both logged and shown as it stands; a record is the
// new transcript, and it counts as done only if the history accepts it. retryFinished is emitted
// in each case.
void DictationHomeView::finishRetry(const QString& id, const std::variant<TranscriptionRecord, QString>& outcome)
{
    m_retrying.erase(id);
    refreshRows();
    if (const auto* error = std::get_if<QString>(&outcome)) {
        qv::log(QStringLiteral("home: ritrascrizione fallita (") + *error + QStringLiteral(")"));
        toast(*error, false);
    } else if (m_s.history && m_s.history->update(std::get<TranscriptionRecord>(outcome), false, now().toUTC())) {
        toast(translate(QStringLiteral("Trascrizione rifatta"), QStringLiteral("Transcript redone")), true);
    } else {
        // The dictation left the history while it was transcribed again: nothing was stored.
        toast(recordGoneText(), false);
    }
    Q_EMIT retryFinished(id);
}

void DictationHomeView::startRename(const TranscriptionRecord& record)
{
    if (demoMode())
        return;
    m_renaming = record;
    presentRename();
}

// Rebuilds the overlay from m_renaming: any earlier one is deleted first, and with no rename under
// way that is all it does.
void DictationHomeView::presentRename()
{
    delete m_renameOverlay;
    m_renameOverlay = nullptr;
    if (!m_renaming)
        return;
    // The callbacks need a copy of their own, as cancelRename empties m_renaming while the sheet
    // is still open.
    const TranscriptionRecord record = *m_renaming;
    auto* sheet = new AudioRenameSheet(
        record.title.value_or(QString()), [this] { cancelRename(); },
        [this, record](const QString& title) { commitRename(record, title); });
    m_renameOverlay = new SheetOverlay(sheet, this);
}

QWidget* DictationHomeView::renameSheet() const
{
    return m_renameOverlay ? m_renameOverlay->sheet() : nullptr;
}

void DictationHomeView::cancelRename()
{
    m_renaming.reset();
    // This runs inside a callback of the sheet, which the overlay owns. Hiding takes it off the
    // screen at once, and deleteLater waits for the event loop; a plain delete would destroy the
    // sheet in the middle of its own call.
    if (m_renameOverlay) {
        m_renameOverlay->hide();
        m_renameOverlay->deleteLater();
        m_renameOverlay = nullptr;
    }
}

// The sheet closes whether or not the new title could be stored.
void DictationHomeView::commitRename(const TranscriptionRecord& record, const QString& title)
{
    renameRecord(record, title);
    cancelRename();
}

void DictationHomeView::renameRecord(const TranscriptionRecord& record, const QString& title)
{
    if (demoMode() || !m_s.history)
        return;
    // The stored record is read again and only its title changed, so edits made since the sheet
    // opened aren't overwritten by the older copy. A record already gone at this point ends the
    // rename without a toast.
    std::optional<TranscriptionRecord> stored = m_s.history->find(record.id);
    if (!stored)
        return;
    stored->title = HomeRules::renamedTitle(title);
    if (!m_s.history->update(*stored, false, now().toUTC())) {
        toast(recordGoneText(), false);
        return;
    }
    toast(translate(QStringLiteral("Rinominato"), QStringLiteral("Renamed")), true);
}

// The archive's path is settled before the panel opens. The chosen name arrives in the callback,
// when the page may have closed; a false return brings the failure toast here.
void DictationHomeView::exportAudio(const TranscriptionRecord& record)
{
    const std::optional<QString> audio = m_s.audio->audioURL(record);
    if (!audio) {
        toast(translate(QStringLiteral("Audio non disponibile"), QStringLiteral("Audio not available")), false);
        return;
    }
    QPointer<DictationHomeView> self(this);
    const QString archived = *audio;
    const bool asked = m_s.savePanel->askForPath(this, HomeRules::exportFileName(record.timestamp, m_s.zone),
        translate(QStringLiteral("Salva l'audio della dettatura"), QStringLiteral("Save dictation audio")),
        [self, archived](const QString& destination) {
            if (self)
                self->writeExportedAudio(destination, archived);
        });
    if (!asked)
        toast(translate(QStringLiteral("Esportazione non riuscita"), QStringLiteral("Export failed")), false);
}

void DictationHomeView::writeExportedAudio(const QString& destination, const QString& archivedAudio)
{
    // Without audio tools a null set takes their place, since write needs a reference. A plain
    // copy doesn't use them, so an m4a export still works.
    std::shared_ptr<AudioTools> tools = m_s.audioTools ? m_s.audioTools : AudioTools::makeNull();
    QVToastCenter* toasts = m_s.toasts;
    QPointer<DictationHomeView> self(this);
    QThreadPool::globalInstance()->start([tools, toasts, self, destination, archivedAudio] {
        const AudioExport::Result result = AudioExport::write(*tools, archivedAudio, destination);
        // The toast shows even when the page was left meanwhile.
        onMain(toasts, [toasts, self, result, destination] {
            if (result.ok) {
                qv::log(QStringLiteral("home: audio salvato in ") + destination);
                toasts->showToast(translate(QStringLiteral("Audio salvato"), QStringLiteral("Audio saved")),
                    QVToastCenter::Kind::success);
            } else {
                qv::log(QStringLiteral("home: esportazione dell'audio non riuscita (") + result.message
                    + QStringLiteral(") ") + destination);
                toasts->showToast(FileFault::exportFailed(result.fault), QVToastCenter::Kind::off);
            }
            // Only the signal depends on the page; the log and the toast above don't.
            if (self)
                Q_EMIT self->exportFinished(result.ok);
        });
    });
}

void DictationHomeView::deleteRecord(const TranscriptionRecord& record)
{
    if (demoMode())
        return;
    // Playback of this dictation stops before its audio is deleted below.
    if (m_s.player->playingID() == record.id)
        m_s.player->stop();
    const std::optional<TranscriptionRecord> removed
        = m_s.history ? m_s.history->remove(record.id) : std::optional<TranscriptionRecord>();
    // The audio is deleted even when the history no longer has the record, so no file is left
    // behind. The record just removed is preferred to the row's copy, which may be older.
    m_s.audio->deleteAudio(removed.value_or(record));
    // With no history at all, removed is empty too and the same toast appears.
    if (!removed) {
        toast(recordGoneText(), false);
        return;
    }
    toast(translate(QStringLiteral("Dettatura eliminata"), QStringLiteral("Dictation deleted")), true);
}
