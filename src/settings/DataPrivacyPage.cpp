/*
 * Lets the user decide what dictation data is shared, stored, synced, deleted or exported.
 * rebuild() creates the whole page from the stored settings and is run again when the privacy mode
 * changes, since that choice alters other rows. Everything that moves while the page stands, such
 * as running work, failures and enabled buttons, is kept in fields that updateState() copies to
 * the widgets. Longer actions set a busy field, call updateState(), and clear the field in their
 * callback, which first checks that the page still exists. Sending and wiping also check that the
 * account has not changed.
 */
#include "settings/DataPrivacyPage.h"

#include "core/SettingChanges.h"
#include "core/SettingsKeys.h"

#include "account/sync/SessionSyncConsent.h"
#include "core/AccountScope.h"
#include "core/FileFault.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/DispatchQueue.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "settings/AccountReplyGuard.h"
#include "settings/PrivacyActions.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsPrivacyData.h"
#include "settings/SettingsNotices.h"
#include "settings/SettingsDialogs.h"
#include "settings/SettingsWidgets.h"
#include "uikit/PanelTexts.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVMenuField.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelPickerRow.h"
#include "uikit/QVPanelRow.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QDate>
#include <QGraphicsOpacityEffect>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

// One queue serves every page of this kind. It is created on first use and never deleted, so work
// that outlives a page, or is still running as the program ends, does not lose its queue.
DispatchQueue& workQueue()
{
    static auto* queue = new DispatchQueue(QStringLiteral("com.quenvale.settings.privacy"));
    return *queue;
}

QVM3Switch* plainSwitch(bool on, Scheduler& scheduler)
{
    QVM3Switch::Options options;
    options.showsIcons = true;
    return new QVM3Switch(on, options, scheduler);
}

// The layout gives the parts to the box, which then owns them. Hidden parts take no room in a
// layout, so an idle busy mark or an empty status line leaves no gap beside the button.
QWidget* trailing(std::initializer_list<QWidget*> parts)
{
    auto* box = new QWidget;
    auto* layout = row(box, 8);
    for (QWidget* part : parts)
        layout->addWidget(part, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

DataPrivacyPage::DataPrivacyPage(SettingsHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    (void)column(this, 0); // the page is added to it by rebuild()
    // The field holds the consent between reads. setPrivacyMode(), setSessionSync() and
    // refreshSessionSync() must keep it true to the stored state, because updateState() decides
    // from it and does not read the consent again.
    m_sessionSync = isSessionSyncEnabled(m_host.defaults());
    // Queued, so the consent is read in a later turn of the event loop and not in the middle of
    // the account switch.
    onAccountSwitched(
        m_host.defaults(), this, [this] { refreshSessionSync(); }, Qt::QueuedConnection);
    rebuild();
}

// Read from the settings at each call, so a rebuild or an update right after a change of mode
// already sees the new choice.
bool DataPrivacyPage::shareWords() const
{
    return readSetting(m_host.defaults(), SettingsKeys::shareWordsEnabled);
}

// The data-sharing choice and what follows it: the review of dictations, the context, the local storage and
// the queue of dictations to send.
QVPanelGroup* DataPrivacyPage::sharingGroup()
{
    const bool sharing = shareWords();
    // The rebuild replaces the very picker whose signal asks for it. A zero delay lets that signal
    // finish first, and the rebuild runs on the next turn of the event loop.
    const auto later = [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); };

    auto* first = new QVPanelGroup;
    auto* mode = new QVPanelPickerRow(
        { translate(QStringLiteral("Modalità privacy"), QStringLiteral("Privacy Mode")),
            translate(
                QStringLiteral("Se attiva, nessun dato delle tue dettature verrà usato per addestrare o migliorare "
                               "modelli AI, né da Quenvale né da terze parti."),
                QStringLiteral("If enabled, none of your dictation data will be used to train or improve AI models, by "
                               "Quenvale or any third party.")),
            QStringLiteral("lock"), true },
        sharing ? QStringLiteral("share") : QStringLiteral("private"),
        { { QStringLiteral("share"), translate(QStringLiteral("Condividi i dati"), QStringLiteral("Share Data")) },
            { QStringLiteral("private"), translate(QStringLiteral("Privato"), QStringLiteral("Private")) } });
    connect(mode->menuField(), &QVMenuField::picked, this, [this, later](const QVariant& v) {
        // The mode is stored before the rebuild is scheduled, as the new page reads it from the
        // settings.
        setPrivacyMode(v.toString());
        later();
    });
    first->addRow(mode);
    first->addRow(new QVPanelSep);
    QString reviewCaption = translate(
        QStringLiteral(
            "Manda a Quenvale il testo delle tue dettature — quello grezzo del riconoscimento, quello finale e "
            "il nome dell'app in cui hai dettato — per correggere gli errori di trascrizione. Solo testo: "
            "questa opzione non invia mai la tua voce registrata."),
        QStringLiteral(
            "Sends the text of your dictations to Quenvale — the raw recognition output, the final text and "
            "the name of the app you dictated into — so transcription mistakes can be fixed. Text only: this "
            "option never sends your recorded voice."));
    // The row stays visible in Private mode, so its caption has to explain why it cannot be
    // switched on.
    if (!sharing)
        reviewCaption += QLatin1Char(' ')
            + translate(QStringLiteral("Disponibile solo con «Condividi i dati»: in modalità Privato nessuna dettatura "
                                       "viene inviata per la revisione."),
                QStringLiteral("Available only with \"Share Data\": in Private mode no dictation is sent for review."));
    // Two conditions must both hold for the switch to show on: the consent to send and the sharing
    // mode. Consent given but mode Private shows off.
    m_reviewRow = new QVPanelToggle(
        translate(QStringLiteral("Invia le dettature per la revisione"), QStringLiteral("Send dictations for review")),
        reviewCaption, true, m_sessionSync && sharing, m_host.scheduler(), [this](bool on) { setSessionSync(on); });
    if (!sharing) {
        m_reviewRow->setEnabled(false);
        // Disabling stops the clicks; the half opacity makes the whole row, caption included, look
        // unavailable. The row takes ownership of the effect.
        auto* dim = new QGraphicsOpacityEffect(m_reviewRow);
        dim->setOpacity(0.5);
        m_reviewRow->setGraphicsEffect(dim);
    }
    first->addRow(m_reviewRow);
    first->addRow(new QVPanelSep);
    first->addRow(new QVPanelToggle(
        translate(QStringLiteral("Consapevolezza del contesto"), QStringLiteral("Context awareness")),
        translate(
            QStringLiteral("Permetti a Quenvale di usare porzioni limitate e pertinenti del testo dell'app in cui "
                           "detti, per scrivere i nomi giusti e capirti meglio."),
            QStringLiteral("Allow Quenvale to use limited, relevant text content from the app you're dictating in to "
                           "spell names correctly and better understand you.")),
        false, readSetting(m_host.defaults(), SettingsKeys::contextBias), m_host.scheduler(),
        [&defaults = m_host.defaults()](bool on) { writeSetting(defaults, SettingsKeys::contextBias, on); }));
    first->addRow(new QVPanelSep);
    auto* storage = new QVPanelPickerRow(
        { translate(QStringLiteral("Archiviazione locale dei dati"), QStringLiteral("Local data storage")),
            translate(QStringLiteral("Decidi come vengono conservate le tue trascrizioni."),
                QStringLiteral("Control how your transcripts are stored.")),
            {}, false },
        readSetting(m_host.defaults(), SettingsKeys::localDataStorage),
        { { QStringLiteral("local"),
              translate(QStringLiteral("Salva i dati in locale"), QStringLiteral("Store data locally")) },
            { QStringLiteral("none"),
                translate(
                    QStringLiteral("Non salvare le trascrizioni"), QStringLiteral("Don't store transcripts")) } });
    // No other row depends on this choice, so it is only written and the page is not rebuilt,
    // unlike the privacy mode above.
    connect(storage->menuField(), &QVMenuField::picked, this, [&defaults = m_host.defaults()](const QVariant& v) {
        writeSetting(defaults, SettingsKeys::localDataStorage, v.toString());
    });
    first->addRow(storage);
    first->addRow(new QVPanelSep);
    // The mark, the line and the button are made blank here and get their state from updateState()
    // at the end of rebuild(). Each rebuild points these fields at new widgets.
    m_sendBusy = busyMark();
    m_sendLine = quietText({}, 11);
    m_sendButton
        = softButton(translate(QStringLiteral("Invia ora"), QStringLiteral("Send now")), [this] { sendPendingNow(); });
    first->addRow(new QVPanelRow(
        { translate(QStringLiteral("Invia ora le dettature in attesa"), QStringLiteral("Send pending dictations now")),
            translate(QStringLiteral("Svuota subito la coda locale delle dettature non ancora inviate."),
                QStringLiteral("Immediately flushes the local queue of dictations not yet sent.")),
            {}, false },
        trailing({ m_sendBusy, m_sendLine, m_sendButton })));
    return first;
}

// The user's own data: the local history, the dictations' audio, the audios sync and its deletion, the export.
QVPanelGroup* DataPrivacyPage::yourDataGroup()
{
    auto* yours = new QVPanelGroup(translate(QStringLiteral("I tuoi dati"), QStringLiteral("Your data")));
    m_clearLine = dangerText({}, 11, false);
    m_clearButton
        = softButton(translate(QStringLiteral("Svuota"), QStringLiteral("Clear")), [this] { clearLocalHistory(); });
    yours->addRow(
        new QVPanelRow({ translate(QStringLiteral("Cronologia locale"), QStringLiteral("Local history")),
                           translate(QStringLiteral("Conservata su questo computer (max 2000 voci, 30 giorni). Con la "
                                                    "sincronizzazione degli audio attiva, le dettature vengono "
                                                    "salvate anche nel tuo account."),
                               QStringLiteral("Kept on this computer (max 2000 entries, 30 days). With audio sync on, "
                                              "dictations are also saved to your account.")),
                           {}, false },
            trailing({ m_clearLine, m_clearButton })));
    yours->addRow(new QVPanelSep);
    // The switch writes the setting directly and has no field on the page; a rebuild reads it back
    // from the settings.
    auto* keepAudio = plainSwitch(readSetting(m_host.defaults(), SettingsKeys::keepDictationAudio), m_host.scheduler());
    connect(keepAudio, &QVM3Switch::toggled, this,
        [&defaults = m_host.defaults()](bool on) { writeSetting(defaults, SettingsKeys::keepDictationAudio, on); });
    yours->addRow(new QVPanelRow(
        { translate(QStringLiteral("Audio delle dettature"), QStringLiteral("Dictation audio")),
            translate(QStringLiteral("Salvato su questo computer, per riascoltare e ritrascrivere una "
                                     "dettatura dalla home. Ruota con la cronologia; viene caricato "
                                     "nel tuo account solo se la sincronizzazione degli audio è attiva."),
                QStringLiteral("Kept on this computer to replay and re-transcribe a dictation from "
                               "the home. Rotates with the history; uploaded to your account only "
                               "while audio sync is on.")),
            {}, false },
        keepAudio));
    yours->addRow(new QVPanelSep);
    // Availability decides the caption, the switch and whether it can be used, so it is asked once
    // and the three agree.
    const bool syncAvailable = m_host.privacyData().audiosSyncAvailable();
    QString syncCaption = translate(
        QStringLiteral("Salva sui server di Quenvale, nel tuo account, le dettature di questo computer degli ultimi 90 "
                       "giorni con il loro audio, e mostra qui i vocali importati sull'iPhone."),
        QStringLiteral(
            "Saves this computer's dictations from the last 90 days, with their audio, to Quenvale servers in "
            "your account, and shows voice notes imported on your iPhone here."));
    // Where sync is not available, the caption is replaced and not extended, since its promise to
    // save dictations would be untrue. Otherwise the remark about another device is added only
    // while sync is still off: once the user turns it on again the remark goes, even if the mark
    // of the remote deletion remains set.
    if (!syncAvailable)
        syncCaption = translate(QStringLiteral("Non disponibile in questa versione: niente viene caricato."),
            QStringLiteral("Not available in this version: nothing is uploaded."));
    else if (readSetting(m_host.defaults(), SettingsKeys::audiosSyncRemoteWipeOff)
        && !audioSyncEnabled(m_host.defaults()))
        syncCaption += QLatin1Char(' ')
            + translate(QStringLiteral("La sincronizzazione è stata spenta perché gli audio sincronizzati sono stati "
                                       "eliminati da un altro dispositivo."),
                QStringLiteral("Sync was turned off because synced audios were deleted from another device."));
    // A stored "on" is shown as off where sync is not available, so the switch does not suggest
    // that anything is uploaded.
    auto* sync = plainSwitch(syncAvailable && audioSyncEnabled(m_host.defaults()), m_host.scheduler());
    sync->setEnabled(syncAvailable);
    connect(sync, &QVM3Switch::toggled, this, [this](bool on) { setAudioSync(on); });
    yours->addRow(new QVPanelRow({ translate(QStringLiteral("Sincronizza gli audio con l'iPhone"),
                                       QStringLiteral("Sync audios with your iPhone")),
                                     syncCaption, {}, false },
        sync));
    yours->addRow(new QVPanelSep);
    m_wipeBusy = busyMark();
    // The button opens the confirmation and deletes nothing itself, hence the dots in its label.
    m_wipeButton = softButton(
        translate(QStringLiteral("Elimina…"), QStringLiteral("Delete…")), [this] { confirmWipeSyncedAudios(); });
    yours->addRow(new QVPanelRow(
        { translate(QStringLiteral("Elimina gli audio sincronizzati"), QStringLiteral("Delete synced audios")),
            translate(QStringLiteral("Cancella dai server di Quenvale tutte le dettature e i vocali "
                                     "sincronizzati. I file su questo computer restano."),
                QStringLiteral("Deletes all synced dictations and voice notes from Quenvale servers. "
                               "Files on this computer stay.")),
            {}, false },
        trailing({ m_wipeBusy, m_wipeButton })));
    yours->addRow(new QVPanelSep);
    m_exportLine = text({}, 11);
    yours->addRow(new QVPanelRow(
        { translate(QStringLiteral("Impronta vocale"), QStringLiteral("Voice imprint")),
            translate(QStringLiteral("Esporta il tuo profilo di dettatura — regole di stile, pulizia, "
                                     "lingua, dizionari e snippet — in un file JSON da portare dove vuoi."),
                QStringLiteral("Export your dictation profile — style rules, cleanup, language, "
                               "dictionaries and snippets — as a JSON file you can take anywhere.")),
            {}, false },
        trailing({ m_exportLine, softButton(translate(QStringLiteral("Esporta…"), QStringLiteral("Export…")), [this] {
                      exportVoiceImprint();
                  }) })));
    return yours;
}

void DataPrivacyPage::rebuild()
{
    // The old page leaves the screen at once but is deleted later, when control is back in the
    // event loop, so calls still running inside its widgets can finish. On the first call there is
    // no old page.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    auto* page = new QVPanelPage(translate(QStringLiteral("Dati e privacy"), QStringLiteral("Data and Privacy")));
    page->addContent(sharingGroup());
    page->addContent(yourDataGroup());
    page->addContent(PanelTexts::footnote(
        translate(QStringLiteral("Per eliminare l'account e i dati dal server: Impostazioni → Account."),
            QStringLiteral("To delete your account and server data: Settings → Account."))));
    m_page = page;
    layout()->addWidget(page);
    // Runs last because the new widgets are blank. It carries work in progress over: a rebuild
    // during a sending shows the busy mark again and keeps the new button disabled.
    updateState();
}

// Safe to call at any time after a field changes, and repeated calls give the same result. Each
// button tested stands for its whole set of widgets, which are created together, so one test
// covers the line and the mark beside it.
void DataPrivacyPage::updateState()
{
    const bool sharing = shareWords();
    if (m_sendButton) {
        // Sending needs consent and sharing mode together, the same pair the review switch shows,
        // and no sending already under way.
        m_sendButton->setEnabled(!m_syncing && m_sessionSync && sharing);
        m_sendBusy->setVisible(m_syncing);
        m_sendLine->setText(sendStatus());
        m_sendLine->setVisible(!sendStatus().isEmpty());
        const bool failed = !m_syncFailure.isEmpty();
        // The ink is a function the text calls with a theme, so it takes a copy of the flag: the
        // colour matches the status set in this update and does not reach back into the page.
        m_sendLine->setInk([failed](const QVTheme& t) { return failed ? settingsDangerRed() : t.textAt(0.64); });
    }
    if (m_clearButton) {
        m_clearButton->setEnabled(!m_clearing);
        m_clearLine->setText(m_clearFailure);
        m_clearLine->setVisible(!m_clearFailure.isEmpty());
    }
    if (m_wipeButton) {
        m_wipeButton->setEnabled(!m_wiping && m_host.privacyData().audiosSyncAvailable());
        m_wipeBusy->setVisible(m_wiping);
    }
    if (m_exportLine) {
        // Starts from the last export's outcome, so the status keeps its colour through a rebuild:
        // muted for a success, red for a failure.
        const bool ok = m_exportOk;
        m_exportLine->setInk([ok](const QVTheme& t) { return ok ? t.textAt(0.64) : settingsDangerRed(); });
        m_exportLine->setText(m_exportStatus);
        m_exportLine->setVisible(!m_exportStatus.isEmpty());
    }
}

// A failure hides "Done". An empty answer, before any sending or while one runs, makes
// updateState() hide the line.
QString DataPrivacyPage::sendStatus() const
{
    if (!m_syncFailure.isEmpty())
        return m_syncFailure;
    return m_syncDone ? translate(QStringLiteral("Fatto"), QStringLiteral("Done")) : QString();
}

QString DataPrivacyPage::historyStatus() const
{
    return m_clearFailure;
}

QString DataPrivacyPage::exportStatus() const
{
    return m_exportStatus;
}

void DataPrivacyPage::setPrivacyMode(const QString& option)
{
    // Any option other than "share" counts as private, so an unexpected value leads to the choice
    // that sends less.
    const bool share = option == QLatin1String("share");
    PrivacyActions::setPrivacyMode(share, m_host.defaults(), m_host.privacyData());
    // Private mode also drops the consent held by the page. Going back to sharing does not restore
    // it here: the user has to switch the review on again. The widgets are not touched, so the
    // caller has to rebuild, as the picker does.
    if (!share)
        m_sessionSync = false;
}

void DataPrivacyPage::setSessionSync(bool on)
{
    // The page takes the state the action returns, not the one that was asked for, so the send
    // button follows what was really put in place.
    m_sessionSync = PrivacyActions::setSessionSync(on, m_host.defaults(), m_host.privacyData());
    updateState();
}

void DataPrivacyPage::sendPendingNow()
{
    // Marked busy and cleared of the last result before the request goes out, so the button is
    // already off and no old "Done" stands beside the new attempt.
    m_syncing = true;
    m_syncDone = false;
    m_syncFailure.clear();
    updateState();
    const AccountReplyGuard guard(m_host.defaults(), QStringLiteral("invio dettature"));
    const QPointer<DataPrivacyPage> self(this);
    // Only the second number, the dictations still waiting, is used. The callback moves to the
    // main thread before it touches the page, so the sender may call it from another one.
    m_host.privacyData().sendPendingSessions([self, guard](int, int remaining) {
        onMain([self, guard, remaining] {
            if (!self)
                return;
            // Cleared before the account is checked: the sending is over in either case, and the
            // button must not stay disabled because the user switched account meanwhile.
            self->m_syncing = false;
            if (guard.stillCurrent()) {
                // "Done" only when nothing is left to send; otherwise the queue's count says what waits.
                self->m_syncDone = remaining == 0;
                // With 3 left, the line reads "Not sent: 3 still waiting" in red; with 0, no
                // failure is set and it reads "Done".
                if (remaining > 0)
                    self->m_syncFailure = translate(QStringLiteral("Non inviate: %1 in attesa").arg(remaining),
                        QStringLiteral("Not sent: %1 still waiting").arg(remaining));
            }
            self->updateState();
            // Sent also when the result was dropped for another account, since whoever waits for
            // the action to end needs the signal either way.
            Q_EMIT self->settled();
        });
    });
}

void DataPrivacyPage::clearLocalHistory()
{
    m_clearing = true;
    m_clearFailure.clear();
    updateState();
    const QPointer<DataPrivacyPage> self(this);
    // The job keeps its own handle on the privacy data, so the clearing goes through even if the
    // page is closed meanwhile; only its outcome is then not shown. There is no account guard, as
    // the history is the one on this computer.
    workQueue().async([self, privacyData = m_host.roles().privacyData] {
        const auto outcome = privacyData->clearLocalHistory();
        onMain([self, outcome] {
            if (!self)
                return;
            self->m_clearing = false;
            // Only a failure is written. After a success the line stays hidden and the button
            // simply becomes usable again.
            if (!outcome.ok)
                self->m_clearFailure = translate(QStringLiteral("Non è stato possibile svuotare la cronologia"),
                    QStringLiteral("Couldn't clear the history"));
            self->updateState();
            Q_EMIT self->settled();
        });
    });
}

void DataPrivacyPage::setAudioSync(bool on)
{
    // The choice is stored before the sync itself is switched. Where sync is not available, the
    // setting is written and nothing is started or stopped.
    writeSetting(m_host.defaults(), SettingsKeys::audioSyncEnabled, on);
    if (m_host.privacyData().audiosSyncAvailable())
        m_host.privacyData().switchAudiosSync(on);
}

void DataPrivacyPage::confirmWipeSyncedAudios()
{
    // The button is already disabled in this case; the test here covers a call that does not come
    // from it, so the user is not asked to confirm something that cannot run.
    if (!m_host.privacyData().audiosSyncAvailable())
        return;
    // Nothing has changed up to this point, so a refusal leaves the page and the synced audios as
    // they were.
    if (!m_host.dialogs().confirm(
            translate(QStringLiteral("Eliminare gli audio sincronizzati?"), QStringLiteral("Delete synced audios?")),
            translate(
                QStringLiteral("Dettature e vocali importati verranno cancellati dai server di Quenvale e spariranno "
                               "dagli altri dispositivi. La sincronizzazione su questo computer verrà spenta. Non si "
                               "può annullare."),
                QStringLiteral(
                    "Dictations and imported voice notes will be deleted from Quenvale servers and disappear "
                    "from your other devices. Sync will be turned off on this computer. This can't be undone.")),
            translate(QStringLiteral("Elimina"), QStringLiteral("Delete")),
            translate(QStringLiteral("Annulla"), QStringLiteral("Cancel"))))
        return;
    m_wiping = true;
    updateState();
    // Made after the dialog has closed, so it stands for the account current when the user
    // confirmed, not when the dialog opened.
    const AccountReplyGuard guard(m_host.defaults(), QStringLiteral("eliminazione audio"));
    const QPointer<DataPrivacyPage> self(this);
    // The toasts have their own handle in the callback, so the user learns the outcome even with
    // the page closed. The widgets are updated directly here, without onMain(), so this relies on
    // being called on the main thread.
    m_host.privacyData().wipeRemoteAudios([self, guard, notices = m_host.roles().notices](bool ok) {
        if (self) {
            self->m_wiping = false;
            self->updateState();
        }
        // The busy state is cleared above in any case, but the outcome belongs to the account that
        // asked: after a switch neither the toast nor the signal is given.
        if (!guard.stillCurrent())
            return;
        notices->showToast(ok
                ? translate(QStringLiteral("Audio sincronizzati eliminati"), QStringLiteral("Synced audios deleted"))
                : translate(
                    QStringLiteral("Eliminazione non riuscita, riprova"), QStringLiteral("Couldn't delete, try again")),
            ok ? QVToastCenter::Kind::success : QVToastCenter::Kind::off);
        // The page is tested again because the test above covered only its own block, and this
        // point is reached with the page closed too.
        if (self)
            Q_EMIT self->settled();
    });
}

void DataPrivacyPage::exportVoiceImprint()
{
    const QString path = m_host.dialogs().chooseSaveFile(
        translate(QStringLiteral("Esporta impronta vocale"), QStringLiteral("Export voice imprint")),
        PrivacyActions::suggestedImprintFileName(QDate::currentDate()));
    // An empty path means that no file was chosen, so the status of the last export stays as it
    // was.
    if (path.isEmpty())
        return;
    // The file is written right here on the calling thread, so there is no busy field and no
    // guard: the account cannot change between the request and its result.
    const auto outcome = PrivacyActions::exportVoiceImprint(m_host.privacyData().voiceImprint(), path);
    m_exportOk = outcome.ok;
    // Three outcomes are told apart: written, not offered in this version, and a file error. Only
    // the last one carries a fault, which is turned into the message shown.
    if (outcome.ok)
        m_exportStatus = translate(QStringLiteral("Esportata"), QStringLiteral("Exported"));
    else if (outcome.failure == QLatin1String("unavailable"))
        m_exportStatus = translate(QStringLiteral("Esportazione non disponibile in questa versione"),
            QStringLiteral("Export isn't available in this version"));
    else
        m_exportStatus = FileFault::exportFailed(outcome.fault);
    updateState();
}

// Brings the page in line with the consent stored for the account now in use. The review switch is
// corrected in place, so no rebuild is needed for it.
void DataPrivacyPage::refreshSessionSync()
{
    m_sessionSync = isSessionSyncEnabled(m_host.defaults());
    if (m_reviewRow) {
        // Moving the switch from code would otherwise be taken for a click: its signal would run
        // setSessionSync() and write a consent the user did not give or withdraw. The block ends
        // with this scope, so later clicks are heard again.
        const QSignalBlocker quiet(m_reviewRow->toggle());
        m_reviewRow->toggle()->setOn(m_sessionSync && shareWords());
    }
    updateState();
}
