/*
 * Syncs the account with the backend in both directions: inbox terms and snippets go into the
 * local dictionary and snippets file, and recent dictations go up. A round fetches pages, applies
 * each one, acknowledges it and finally passes through gate, which decides whether to upload.
 * Rounds and uploads run on pool threads, each kind guarded by its own flag so that one runs at a
 * time. The account can change during any request, so both paths capture the scope first and
 * compare it again afterwards.
 */
#include "connectors/McpSync.h"

#include "core/SettingsKeys.h"

#include "connectors/AuthorizedGet.h"
#include "connectors/ProgramMCPSyncSources.h"
#include "core/AccountScope.h"
#include "core/Settings.h"
#include "core/SnippetsFile.h"
#include "history/DictationMetrics.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace {

// Counted in UTF-16 units, as QString::size does, after trimming.
constexpr qsizetype kTermLimit = 64;
// A page with fewer items is taken as the last one.
constexpr qsizetype kPageFull = 50;
constexpr int kMaxFetches = 10;
// Seven days: 7 * 24 * 3600 = 604800.
constexpr qint64 kWindowSeconds = 604800;
constexpr size_t kMaxUploads = 200;

// Guards roundRunning and lastRound, and also the dictionary and snippets updates in applyInbox.
// The mutex is not recursive, so runRound lets go of it before it applies a page.
std::mutex& syncLock()
{
    static std::mutex lock;
    return lock;
}
bool roundRunning = false;
std::optional<QDateTime> lastRound;

// Separate from syncLock, so an upload can run while a round is still busy with the inbox.
std::mutex& uploadLock()
{
    static std::mutex lock;
    return lock;
}
bool uploading = false;

// Strips only blank, tab, line feed and carriage return, unlike QString::trimmed, which takes
// every Unicode space. A text of blanks alone gives an empty string.
QString trimmedBlanks(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// The services' sources, or the Null ones when none were given.
MCPSyncSources& sourcesOf(const MCPSync::Services& services)
{
    static NullMCPSyncSources none;
    return services.sources ? *services.sources : none;
}

void inBackground(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::move(fn));
}

} // namespace

namespace MCPSync {

// Services keeps a plain pointer to defaults, so the store must outlive every copy, including
// those captured by queued jobs. The sources are shared and live as long as the last copy.
Services production(std::shared_ptr<TranscriptionHistoryStore> history, UserDefaults& defaults)
{
    Services s;
    s.sources = std::make_shared<ProgramMCPSyncSources>(std::move(history));
    s.base = ConnectorsClient::base();
    s.defaults = &defaults;
    return s;
}

SlotInventory Services::slotInventory() const
{
    // A structured binding of all the members: a member added must be named here.
    const auto& [sources, base, defaults] = *this;
    return SlotInventory("MCPSync").role("sources", sources).slot("base", base.isValid()).slot("defaults", defaults);
}

// Appends the new terms to the scope's dictionary and returns them. Comparison ignores case: with
// "Anna" stored, the terms "anna", " Rossi " and "rossi" add only "Rossi". written is touched only
// on a failed save, so the caller must set it to true beforehand.
QStringList addInboxTerms(const QStringList& terms, const QString& scope, UserDefaults& defaults, bool* written)
{
    if (terms.isEmpty())
        return {};
    QStringList lines;
    for (const QString& line : dictionaryText(scope, defaults).value_or(QString()).split(QLatin1Char('\n'))) {
        const QString trimmed = trimmedBlanks(line);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    QSet<QString> known;
    for (const QString& line : lines)
        known.insert(line.toLower());
    QStringList added;
    for (const QString& term : terms) {
        const QString trimmed = trimmedBlanks(term);
        if (trimmed.isEmpty() || trimmed.size() > kTermLimit || known.contains(trimmed.toLower()))
            continue;
        // Also catches repeats within the same page.
        known.insert(trimmed.toLower());
        lines.append(trimmed);
        added.append(trimmed);
    }
    // When every term is known or refused nothing is saved, and written stays true, so the page
    // can be acknowledged.
    if (!added.isEmpty() && !setDictionaryText(lines.join(QLatin1Char('\n')), scope, defaults)) {
        qv::log(QStringLiteral("mcp inbox: dizionario non salvato, la pagina resta nella inbox"));
        if (written)
            *written = false;
    }
    return added;
}

// Merges the snippets into the JSON object at path and writes it back whole. An item without a
// trigger or a body is skipped.
Applied mergeInboxSnippets(const QList<ConnectorsClient::PendingTerm>& snippets, const QString& path)
{
    Applied applied;
    if (snippets.isEmpty())
        return applied;
    QString text = snippetsTemplateText();
    const std::unique_ptr<QFile> file = QFile::exists(path) ? openFileForReading(path) : nullptr;
    if (file) {
        const QByteArray bytes = file->readAll();
        const QString read = QString::fromUtf8(bytes);
        // A file of the user's that does not parse as snippets is kept as it is: writing the merged
        // snippets over it would lose what it holds.
        QStringList kept;
        // Lines starting with "//" are left out only for this check; parseSnippetsText gets the
        // text as read. An empty file is no JSON object and stops the merge as well.
        for (const QString& line : read.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QStringLiteral("//")))
                kept.append(line);
        if (!QJsonDocument::fromJson(kept.join(QLatin1Char('\n')).toUtf8()).isObject()) {
            qv::log(QStringLiteral("mcp inbox: snippets.json non leggibile, snippet non applicati"));
            applied.written = false;
            return applied;
        }
        text = read;
    }
    Snippets merged = parseSnippetsText(text);
    for (const auto& item : snippets) {
        const QString trigger = trimmedBlanks(item.term);
        if (trigger.isEmpty() || !item.body || item.body->isEmpty())
            continue;
        // The newest item wins regardless of case: an incoming "ciao" removes a stored "Ciao"
        // before it is inserted, so no two triggers differ only in case.
        for (auto it = merged.begin(); it != merged.end();)
            it = it.key().compare(trigger, Qt::CaseInsensitive) == 0 ? merged.erase(it) : std::next(it);
        merged.insert(trigger, *item.body);
        applied.triggers.append(trigger);
    }
    // Leaves the file untouched when no item was usable.
    if (applied.triggers.isEmpty())
        return applied;
    QJsonObject object;
    for (auto it = merged.begin(); it != merged.end(); ++it)
        object.insert(it.key(), it.value());
    QString error;
    if (!writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), &error)) {
        qv::log(QStringLiteral("mcp inbox: snippets.json non scritto — ") + error);
        applied.written = false;
    }
    return applied;
}

// Applies one page: items of kind "snippet" go to the snippets file, every other kind counts as a
// dictionary term.
Applied applyInbox(const QList<ConnectorsClient::PendingTerm>& items, const QString& scope, UserDefaults& defaults,
    const QString& snippetsPath)
{
    QStringList terms;
    QList<ConnectorsClient::PendingTerm> snippets;
    for (const auto& item : items) {
        if (item.kind == QStringLiteral("snippet"))
            snippets.append(item);
        else
            terms.append(item.term);
    }
    // An account's folder may not exist yet when its first snippet arrives.
    QDir().mkpath(QFileInfo(snippetsPath).absolutePath());
    // Both updates read, change and write back, so two running together could drop each other's
    // additions.
    std::lock_guard lock(syncLock());
    Applied applied = mergeInboxSnippets(snippets, snippetsPath);
    bool termsWritten = true;
    // Runs even if the snippets failed. The page then comes back in a later round, where the terms
    // already saved are skipped as known.
    applied.terms = addInboxTerms(terms, scope, defaults, &termsWritten);
    applied.written = applied.written && termsWritten;
    return applied;
}

std::optional<QDateTime> lastPushedAt(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::mcpLastPushedAt);
}

void setLastPushedAt(const QDateTime& at, const QString& scope, UserDefaults& defaults)
{
    // Writes to the scope given, not the current one: the account may have changed while the
    // upload ran.
    writeSetting(defaults, inScope(SettingsKeys::mcpLastPushedAt, scope), at);
}

void clearLastPushedAt(UserDefaults& defaults)
{
    removeSetting(defaults, SettingsKeys::mcpLastPushedAt);
}

// Picks the dictations to upload: those after the mark, or from the last seven days when there is
// none, with a text that is not blank. The comparison is strict, so with a mark of 10:00 a record
// of 10:00 stays out and one of 10:01 goes in.
std::vector<TranscriptionRecord> pendingDictations(
    std::vector<TranscriptionRecord> records, const std::optional<QDateTime>& mark, const QDateTime& now)
{
    const QDateTime threshold = mark.value_or(now.addSecs(-kWindowSeconds));
    std::vector<TranscriptionRecord> kept;
    for (auto& record : records)
        if (record.timestamp > threshold && !trimmedBlanks(record.finalText).isEmpty())
            kept.push_back(std::move(record));
    // Oldest first: the cut below relies on this order, and so does gate, which takes the last
    // record's time as the new mark.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
    // Keeps the newest: of 250 records the first 50 are dropped.
    if (kept.size() > kMaxUploads)
        kept.erase(kept.begin(), kept.end() - qsizetype(kMaxUploads));
    return kept;
}

// Depends only on the time in milliseconds and the first 96 characters of the text, so a dictation
// sent again after a failed upload carries the same id.
QString dictationUploadID(const TranscriptionRecord& record)
{
    return QStringLiteral("d")
        + fnv1aHex(
            QString::number(record.timestamp.toMSecsSinceEpoch()) + QLatin1Char('|') + record.finalText.left(96));
}

QList<ConnectorsClient::DictationUpload> makeUploads(
    const std::vector<TranscriptionRecord>& records, const QString& device)
{
    QList<ConnectorsClient::DictationUpload> uploads;
    for (const auto& record : records)
        uploads.append({ dictationUploadID(record), double(record.timestamp.toMSecsSinceEpoch()), record.finalText,
            record.targetBundleID, qint64(lowercasedWords(record.finalText.toLower()).size()), device });
    return uploads;
}

// Decides whether dictations may go up, and sends them. A status passed in saves the request for
// it. The outcome upload means that the checks were passed, not that something was sent: it is
// also returned when nothing is pending or a request failed.
GateOutcome gate(const std::optional<ConnectorsClient::MCPStatus>& given, const Services& services)
{
    {
        std::lock_guard lock(uploadLock());
        if (uploading)
            return GateOutcome::busy;
        uploading = true;
    }
    // Clears the flag on every return below. It is declared after the flag is set, so the busy
    // return above does not clear the flag of the pass that is running.
    struct Done {
        ~Done()
        {
            std::lock_guard lock(uploadLock());
            uploading = false;
        }
    } done;
    UserDefaults& defaults = *services.defaults;
    MCPSyncSources& sources = sourcesOf(services);
    const auto token = sources.token();
    if (!token)
        return GateOutcome::signedOut;
    const QString scope = currentAccountScope(defaults);
    std::optional<ConnectorsClient::MCPStatus> status = given;
    if (!status)
        status = authorizedGetMCPStatus(services.base, QStringLiteral("/api/mcp/status"), *token);
    const bool shares = readSetting(defaults, SettingsKeys::shareWordsEnabled);
    // The settings read follow the current account, so after a change the answer, the sharing
    // switch and the mark could belong to different accounts.
    if (currentAccountScope(defaults) != scope)
        return GateOutcome::accountChanged;
    // With sharing off the outcome is privacy, even if the status is missing as well.
    if (!shares || !status) {
        qv::log(QStringLiteral("MCP sync gate: %1 — niente upload")
                    .arg(!shares ? QStringLiteral("privacy") : QStringLiteral("unknown")));
        return !shares ? GateOutcome::privacy : GateOutcome::noStatus;
    }
    if (status->clients.isEmpty()) {
        // Without a mark, an app connected later receives the last seven days again.
        clearLastPushedAt(defaults);
        qv::log(QStringLiteral("MCP sync gate: noClients (0 app collegate) — niente upload"));
        return GateOutcome::noClients;
    }
    const auto selected = pendingDictations(sources.history(), lastPushedAt(defaults), sources.now());
    qv::log(QStringLiteral("MCP sync gate: upload (%1 client, %2 da mandare)")
                .arg(status->clients.size())
                .arg(selected.size()));
    if (selected.empty())
        return GateOutcome::upload;
    // The server's switch is turned on only when there is something to send. On failure the mark
    // stays, so the same dictations are picked again next time.
    if (!status->syncEnabled && !ConnectorsClient::setMCPSync(services.base, true, *token)) {
        qv::log(QStringLiteral("MCP sync: accensione lato server fallita, riprovo al giro dopo"));
        return GateOutcome::upload;
    }
    const auto uploads = makeUploads(selected, LifetimeSyncer::lifetimeDeviceID(defaults));
    if (ConnectorsClient::uploadDictations(services.base, uploads, *token)) {
        // Moved only after a successful upload. selected cannot be empty here because of the
        // return above.
        setLastPushedAt(selected.back().timestamp, scope, defaults);
        qv::log(QStringLiteral("MCP: %1 dettature sincronizzate").arg(uploads.size()));
    }
    return GateOutcome::upload;
}

void uploadPending(const std::optional<ConnectorsClient::MCPStatus>& status, const Services& services)
{
    (void)gate(status, services);
}

// Runs one round on the calling thread and blocks until it ends. Returns false only when another
// round is running; a signed-out round still counts as run.
bool runRound(const Services& services)
{
    {
        std::lock_guard lock(syncLock());
        if (roundRunning)
            return false;
        roundRunning = true;
    }
    // Every return after this point must call it first, or roundRunning stays set and no later
    // round starts.
    const auto finish = [&services] {
        std::lock_guard lock(syncLock());
        roundRunning = false;
        lastRound = sourcesOf(services).now();
    };
    UserDefaults& defaults = *services.defaults;
    MCPSyncSources& sources = sourcesOf(services);
    const auto token = sources.token();
    // A browser sign-in first stands in with the e-mail alone, a scope the account leaves as soon as the
    // server names it: the round waits for the account change that follows.
    if (!token || (!hasSignedInUserId(defaults) && normalizedAuthEmail(defaults))) {
        finish();
        return true;
    }
    const QString scope = currentAccountScope(defaults);
    const QString snippetsPath = sources.snippetsPath(scope);
    int terms = 0;
    int snippets = 0;
    for (int fetches = 0; fetches < kMaxFetches; ++fetches) {
        // A failed request counts as an empty page: the loop ends, but the upload below still gets
        // its turn.
        const auto page = authorizedGetMCPInbox(services.base, QStringLiteral("/api/mcp/vocab"), *token)
                              .value_or(QList<ConnectorsClient::PendingTerm>());
        if (page.isEmpty())
            break;
        // The page belongs to the account whose token fetched it; another account now signed in must not
        // get it, and it stays in the inbox (unacknowledged) for its own account's next round.
        if (currentAccountScope(defaults) != scope || sources.token() != token) {
            qv::log(QStringLiteral("mcp inbox: account cambiato durante il giro, pagina lasciata nella inbox"));
            break;
        }
        const Applied applied = applyInbox(page, scope, defaults, snippetsPath);
        terms += int(applied.terms.size());
        snippets += int(applied.triggers.size());
        // A page whose snippets were not written stays in the inbox for a later round.
        if (!applied.written)
            break;
        // Includes items skipped as known, too long or blank, so that they do not come back.
        QStringList ids;
        for (const auto& item : page)
            ids.append(item.id);
        // The request carries no offset, so after a failed acknowledgement the loop stops rather
        // than fetch again. A page of 12 is the last; one of 50 leads to another fetch, up to ten.
        if (!ConnectorsClient::ackVocab(services.base, ids, *token) || page.size() < kPageFull)
            break;
    }
    if (terms > 0 || snippets > 0)
        qv::log(QStringLiteral("mcp inbox: %1 termini, %2 snippet applicati").arg(terms).arg(snippets));
    (void)gate(std::nullopt, services);
    // Comes after the upload, so lastRound is the time when the whole round ended.
    finish();
    return true;
}

std::optional<QDateTime> lastRoundAt()
{
    std::lock_guard lock(syncLock());
    return lastRound;
}

// Starts the periodic sync. Only the first call has an effect, and it belongs on the application's
// thread, since the timer becomes a child of qApp.
void start(const Services& services)
{
    static QTimer* timer = nullptr;
    if (timer)
        return;
    inBackground([services] { runRound(services); });
    timer = new QTimer(qApp);
    // In milliseconds: five minutes.
    timer->setInterval(300 * 1000);
    QObject::connect(timer, &QTimer::timeout, [services] { inBackground([services] { runRound(services); }); });
    timer->start();
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, timer, [services](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        const auto last = lastRoundAt();
        // Switching back and forth between windows does not start a round each time: one that
        // ended 59 seconds ago is recent enough, 60 is not.
        if (last && last->secsTo(QDateTime::currentDateTimeUtc()) < 60)
            return;
        inBackground([services] { runRound(services); });
    });
    // Lets dictations go up without waiting for the inbox. If the round reaches gate meanwhile,
    // the later of the two gets busy and leaves.
    inBackground([services] { uploadPending(std::nullopt, services); });
}

// Queues both jobs at once instead of waiting for the timer; they may run in either order or side
// by side.
void accountChanged(const Services& services)
{
    inBackground([services] { runRound(services); });
    inBackground([services] { uploadPending(std::nullopt, services); });
}

} // namespace MCPSync
