/*
 * Holds what the dictionary section shows: the personal terms as one newline-joined text, the
 * installed pack, and the team with its terms. load() and an account switch fill this state, user
 * actions change it, and the changed signal tells the page to read it again. Team requests run
 * through runTeamOperation, and their replies are dropped once the model is gone or m_generation
 * has moved on. Demo terms take the place of the personal and automatic lists and keep the stored
 * dictionary and the team backend out of use.
 */
#include "personalization/sections/DictionaryModel.h"

#include "core/SettingChanges.h"
#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "core/Localization.h"
#include "personalization/PackStore.h"
#include "personalization/TeamTerms.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QMetaMethod>

#include <algorithm>

using TeamDictionaryClient::Failure;
using TeamDictionaryClient::Result;
using TeamDictionaryClient::Team;
using TeamDictionaryClient::Term;

namespace {

// A CR LF pair counts as two separators; the empty piece between them is dropped by splitTerms.
bool isLineSeparator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}
} // namespace

SlotInventory DictionaryModel::Roles::slotInventory() const
{
    // A structured binding of all the roles: a role added must be named here.
    const auto& [backend, account, desktop, packs] = *this;
    return SlotInventory("DictionaryModel")
        .role("backend", backend)
        .role("account", account)
        .role("desktop", desktop)
        .role("packs", packs);
}

DictionaryModel::DictionaryModel(
    UserDefaults& defaults, Roles roles, std::optional<QStringList> demoTerms, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_roles(std::move(roles))
    , m_demoTerms(std::move(demoTerms))
{
    // Roles left empty get their null versions before anything else runs, so the other methods
    // call through the roles without testing them.
    QStringList nulls;
    fillEmptyRole<NullTeamBackend>(m_roles.backend, "backend", nulls);
    fillEmptyRole<NullDictionaryAccount>(m_roles.account, "account", nulls);
    fillEmptyRole<NullDictionaryDesktop>(m_roles.desktop, "desktop", nulls);
    fillEmptyRole<NullInstalledPacks>(m_roles.packs, "packs", nulls);
    // The stored dictionary and the account follow the store. Queued: the model's own writes are heard after they
    // end.
    onAccountSwitched(defaults, this, [this] { identityChanged(); }, Qt::QueuedConnection);
    // Both keys lead to the same reload, which reads the personal text again. The team rows come
    // from the backend's replies, not from the stored copy.
    const auto reload = [this](const auto&) { reloadDictionary(); };
    onSettingChanged(defaults, SettingsKeys::dictionary, this, reload, Qt::QueuedConnection);
    onSettingChanged(defaults, SettingsKeys::teamDictionary, this, reload, Qt::QueuedConnection);
}

// Pending replies hold weak pointers to m_alive and do nothing once it has expired, so a late
// answer does not touch a destroyed model.
DictionaryModel::~DictionaryModel()
{
    *m_alive = false;
}

SlotInventory DictionaryModel::slotInventory() const
{
    SlotInventory inventory = m_roles.slotInventory();
    inventory.slot("changed", isSignalConnected(QMetaMethod::fromSignal(&DictionaryModel::changed)));
    return inventory;
}

std::optional<QString> DictionaryModel::currentToken() const
{
    return m_roles.account->token();
}

// Wraps a reply handler so that it runs only for the model and account that sent the request. The
// generation is captured when the request is made: one sent at generation 3 and answered after a
// switch to 4 is ignored.
template <class T, class Handler> TeamDictionaryClient::Completion<T> DictionaryModel::current(Handler handler)
{
    return [this, handler = std::move(handler), generation = m_generation, alive = std::weak_ptr<bool>(m_alive)](
               const Result<T>& result) {
        // The lifetime test must come first, since m_generation cannot be read once the model is
        // destroyed.
        if (alive.expired() || generation != m_generation)
            return;
        handler(result);
    };
}

// Frames a team request with the busy flag and the error message. The operation gets the token and
// a finish callback, which it must call on every path, after its last chained request; otherwise
// m_teamBusy stays set. With demo terms or without a token nothing starts and no signal is sent.
template <class Operation> void DictionaryModel::runTeamOperation(Operation operation)
{
    if (m_demoTerms)
        return;
    const auto token = currentToken();
    if (!token)
        return;
    m_teamBusy = true;
    Q_EMIT changed();
    const quint64 generation = m_generation;
    operation(*token, [this, generation, alive = std::weak_ptr<bool>(m_alive)](std::optional<Failure> failure) {
        if (alive.expired() || generation != m_generation)
            return;
        m_teamBusy = false;
        // Success leaves an earlier message in place, so the actions that start from the user
        // clear m_teamError before they call this.
        if (failure)
            m_teamError = TeamDictionaryClient::message(*failure);
        Q_EMIT changed();
    });
}

// Reads back the text that storeTerms joins with line feeds, dropping blank lines and the spaces
// and tabs around terms. Duplicates and order are kept.
QStringList DictionaryModel::splitTerms(const QString& raw)
{
    QStringList out;
    qsizetype start = 0;
    // The loop runs one step past the last character so that a final term without a line break is
    // taken too. For "ab\ncd", i = 2 yields "ab" and i = 5 yields "cd".
    for (qsizetype i = 0; i <= raw.size(); ++i) {
        if (i < raw.size() && !isLineSeparator(raw[i]))
            continue;
        const QString piece = Text::trimSpacesAndTabs(raw.mid(start, i - start));
        if (!piece.isEmpty())
            out.append(piece);
        start = i + 1;
    }
    return out;
}

QStringList DictionaryModel::terms() const
{
    return m_demoTerms ? *m_demoTerms : splitTerms(m_dictionaryRaw);
}

QStringList DictionaryModel::automaticTerms() const
{
    if (m_demoTerms)
        return *m_demoTerms;
    return m_roles.account->automaticTerms();
}

// Builds the rows in a fixed order: personal, team, pack, automatic. A term found in two sources
// gives two rows, each with its own source, because removeRow acts on the source.
QList<DictionaryModel::Row> DictionaryModel::rows() const
{
    QList<Row> personal, team, pack, automatic;
    for (const QString& t : terms())
        personal.append({ t, Source::personale });
    for (const Term& t : m_teamTerms)
        team.append({ t.term, Source::team });
    if (m_pack)
        for (const QString& t : m_pack->termini)
            pack.append({ t, Source::pacchetto });
    if (m_filter == QStringLiteral("personal"))
        return personal;
    if (m_filter == QStringLiteral("team"))
        return team;
    if (m_filter == QStringLiteral("pack"))
        return pack;
    // Automatic terms have no filter of their own and appear only in the mixed list, which an
    // unknown filter id also gets.
    for (const QString& t : automaticTerms())
        automatic.append({ t, Source::automatico });
    return personal + team + pack + automatic;
}

QString DictionaryModel::emptyText() const
{
    if (m_filter == QStringLiteral("team"))
        return translate(
            QStringLiteral("Nessun termine condiviso ancora — aggiungi il primo qui sopra e lo vedrà tutto il team."),
            QStringLiteral("No shared terms yet — add the first one above and the whole team will see it."));
    if (m_filter == QStringLiteral("pack"))
        return translate(QStringLiteral("Nessun pacchetto importato."), QStringLiteral("No package imported."));
    return translate(QStringLiteral("Nessun termine nel dizionario. Aggiungi il primo qui sopra."),
        QStringLiteral("No terms in the dictionary yet. Add the first one above."));
}

bool DictionaryModel::showsEmptyState() const
{
    if (!rows().isEmpty())
        return false;
    // An empty team list is announced once a team is known and its loading has ended; before that,
    // the emptiness may just mean that the answer is still on its way.
    return m_filter != QStringLiteral("team") || (m_team && m_teamLoaded);
}

QStringList DictionaryModel::filterIds() const
{
    QStringList ids { QStringLiteral("all"), QStringLiteral("personal"), QStringLiteral("team") };
    if (m_pack)
        ids.append(QStringLiteral("pack"));
    return ids;
}

QString DictionaryModel::filterLabel(const QString& id) const
{
    if (id == QStringLiteral("all"))
        return translate(QStringLiteral("Tutti"), QStringLiteral("All"));
    if (id == QStringLiteral("personal"))
        return translate(QStringLiteral("Personali"), QStringLiteral("Personal"));
    if (id == QStringLiteral("team"))
        return QStringLiteral("Team");
    // Both "pack" and an unknown id end here; without a pack the label is empty.
    return m_pack ? m_pack->nome : QString();
}

// Picks up to five suggestions: the sorted candidates first, then the fixed words as filler. Case
// is ignored when comparing, so a candidate "kanban" keeps the fixed "Kanban" out.
QStringList DictionaryModel::bannerChips(const QStringList& candidates, const QStringList& existing)
{
    QSet<QString> taken;
    for (const QString& term : existing)
        taken.insert(Text::toLower(term));
    // Comparing as UCS-4 sorts by code point, so capitals precede lowercase letters. QString's own
    // comparison works on UTF-16 units and would place characters outside the basic plane
    // differently.
    QStringList ordered = candidates;
    std::sort(
        ordered.begin(), ordered.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    ordered += { QStringLiteral("Quenvale"), QStringLiteral("Orlenz"), QStringLiteral("Kanban"),
        QStringLiteral("Cloudflare"), QStringLiteral("Obsidian") };
    QStringList chips;
    for (const QString& text : ordered) {
        if (chips.size() >= 5)
            break;
        const QString lower = Text::toLower(text);
        if (text.isEmpty() || taken.contains(lower))
            continue;
        // An accepted word joins the taken set, which also stops repeats among the candidates
        // themselves.
        taken.insert(lower);
        chips.append(text);
    }
    return chips;
}

QStringList DictionaryModel::bannerChips() const
{
    // With demo terms both lists are the same, so no candidate survives and the chips come from
    // the fixed words alone.
    return bannerChips(automaticTerms(), terms());
}

// Applies the same test as addWord, so an enabled button matches a word that will be accepted. The
// comparison is exact: "kanban" can be added beside "Kanban".
bool DictionaryModel::canAdd(const QString& word) const
{
    const QString t = Text::trimSpacesAndTabs(word);
    return !t.isEmpty() && !terms().contains(t);
}

void DictionaryModel::selectFilter(const QString& id)
{
    m_filter = id;
    Q_EMIT changed();
}

void DictionaryModel::closeBanner()
{
    m_showBanner = false;
    Q_EMIT changed();
}

void DictionaryModel::storeTerms(const QStringList& list)
{
    const QString joined = list.join(u'\n');
    // The new text is shown at once. After a successful write the queued setting change reads the
    // same text again, which changes nothing.
    m_dictionaryRaw = joined;
    // Demonstration data never reaches the account's stored dictionary. A list the disk refused shows what is
    // stored, as the next start would.
    if (!m_demoTerms && !setDictionaryText(joined, m_defaults))
        m_dictionaryRaw = dictionaryText(m_defaults).value_or(QString());
    Q_EMIT changed();
}

void DictionaryModel::addWord(const QString& word)
{
    const QString t = Text::trimSpacesAndTabs(word);
    if (t.isEmpty() || terms().contains(t))
        return;
    // Demo terms change in memory alone and do not pass through storeTerms.
    if (m_demoTerms) {
        m_demoTerms->append(t);
        Q_EMIT changed();
        return;
    }
    storeTerms(terms() << t);
}

void DictionaryModel::removePersonalWord(const QString& word)
{
    if (m_demoTerms) {
        m_demoTerms->removeAll(word);
        Q_EMIT changed();
        return;
    }
    QStringList list = terms();
    // Removes every exact copy of the word; spellings that differ in case stay.
    list.removeAll(word);
    storeTerms(list);
}

// Removes a team term on the backend and a personal one from the stored text. Pack and automatic
// rows cannot be removed singly, so they are ignored.
void DictionaryModel::removeRow(const Row& row)
{
    if (row.source == Source::team) {
        m_teamError.reset();
        const QString term = row.term;
        runTeamOperation([this, term](const QString& token, Finish finish) {
            m_roles.backend->removeTerm(term, token, current<bool>([this, token, finish](const Result<bool>& result) {
                if (const auto* failure = std::get_if<Failure>(&result))
                    return finish(*failure);
                // The row goes away when the fresh list arrives, not before, so a failed removal
                // leaves it visible beside the error.
                fetchTeamTerms(token, finish);
            }));
        });
        return;
    }
    if (row.source == Source::personale)
        removePersonalWord(row.term);
}

void DictionaryModel::removePack()
{
    DictionaryPacks::remove();
    m_pack.reset();
    // filterIds() stops offering "pack" once m_pack is empty, so a selection left there would have
    // no matching tab.
    m_filter = QStringLiteral("personal");
    m_roles.desktop->confirm(translate(QStringLiteral("Pacchetto rimosso"), QStringLiteral("Package removed")));
    Q_EMIT changed();
}

bool DictionaryModel::historyEnabled() const
{
    return readSetting(m_defaults, SettingsKeys::historyEnabled);
}

void DictionaryModel::setHistoryEnabled(bool enabled)
{
    writeSetting(m_defaults, SettingsKeys::historyEnabled, enabled);
    Q_EMIT changed();
}

// Reads the pack and the personal text at once, then asks for the team if somebody is signed in.
// The first changed signal lets local terms show while the request travels.
void DictionaryModel::load()
{
    m_pack = m_roles.packs->dictionary();
    if (!m_demoTerms) {
        m_dictionaryRaw = dictionaryText(m_defaults).value_or(QString());
        if (currentToken()) {
            Q_EMIT changed();
            runTeamOperation([this](const QString& t, Finish finish) { refreshTeam(t, finish); });
            return;
        }
    }
    // With demo terms or nobody signed in there is no team answer to wait for, so loading counts
    // as ended.
    m_teamLoaded = true;
    Q_EMIT changed();
}

void DictionaryModel::identityChanged()
{
    // Whatever is still on its way belongs to the account that asked for it.
    ++m_generation;
    // A dropped reply never reaches its finish callback, so the busy flag has to be lowered here
    // or it would outlast the switch.
    m_teamBusy = false;
    if (!m_demoTerms)
        m_dictionaryRaw = dictionaryText(m_defaults).value_or(QString());
    // The previous account's team is forgotten before the new one's is requested, so its terms are
    // not shown in between.
    m_team.reset();
    m_teamTerms.clear();
    m_teamLoaded = false;
    if (!m_demoTerms && currentToken()) {
        Q_EMIT changed();
        runTeamOperation([this](const QString& t, Finish finish) { refreshTeam(t, finish); });
        return;
    }
    m_teamLoaded = true;
    Q_EMIT changed();
}

void DictionaryModel::reloadDictionary()
{
    if (m_demoTerms)
        return;
    m_dictionaryRaw = dictionaryText(m_defaults).value_or(QString());
    Q_EMIT changed();
}

// The order of the tests matters: without a token the team state is not consulted, and a known
// team wins over a refresh still running. Loading that ended without a team, also through a
// failure, reads as noTeam.
DictionaryModel::PanelState DictionaryModel::panelState() const
{
    if (m_demoTerms || !currentToken())
        return PanelState::signedOut;
    if (m_team)
        return PanelState::member;
    return m_teamLoaded ? PanelState::noTeam : PanelState::checking;
}

// An empty copy is left alone because each write is announced as a change of the key and would
// cause a needless reload.
void DictionaryModel::clearTeamCache()
{
    if (!storedTeamTerms(m_defaults).isEmpty())
        storeTeamTerms(m_defaults, {});
}

// Asks for the team and, when there is one, for its terms. The finish callback is handed on to the
// second request, so the busy flag covers both.
void DictionaryModel::refreshTeam(const QString& token, Finish finish)
{
    m_roles.backend->fetchTeam(
        token, current<std::optional<Team>>([this, token, finish](const Result<std::optional<Team>>& result) {
            if (const auto* failure = std::get_if<Failure>(&result)) {
                // Set on failure as well, so the panel does not stay in its checking state.
                m_teamLoaded = true;
                // Having no team is an ordinary answer here, so it finishes without an error
                // message.
                return finish(*failure == Failure::noTeam ? std::nullopt : std::optional<Failure>(*failure));
            }
            const auto& team = std::get<std::optional<Team>>(result);
            m_team = team;
            m_teamLoaded = true;
            if (team)
                return fetchTeamTerms(token, finish);
            // Without a team its terms must also leave the stored copy, since dictation reads them
            // from there.
            m_teamTerms.clear();
            clearTeamCache();
            finish(std::nullopt);
        }));
}

// Replaces the team's terms on the page and in the stored copy. A failure other than noTeam keeps
// the last known terms; noTeam means the membership has ended, so team, terms and copy all go
// without an error.
void DictionaryModel::fetchTeamTerms(const QString& token, Finish finish)
{
    m_roles.backend->fetchTerms(token, current<QList<Term>>([this, finish](const Result<QList<Term>>& result) {
        if (const auto* failure = std::get_if<Failure>(&result)) {
            if (*failure != Failure::noTeam)
                return finish(*failure);
            m_teamTerms.clear();
            m_team.reset();
            clearTeamCache();
            return finish(std::nullopt);
        }
        m_teamTerms = std::get<QList<Term>>(result);
        QStringList texts;
        for (const Term& term : m_teamTerms)
            texts.append(term.term);
        // Writing just when the list differs, order included, avoids announcing a change at every
        // refresh.
        if (texts != storedTeamTerms(m_defaults))
            storeTeamTerms(m_defaults, texts);
        finish(std::nullopt);
    }));
}

void DictionaryModel::submitCreateTeam(const QString& name)
{
    const QString t = Text::trimSpacesAndTabs(name);
    if (t.isEmpty())
        return;
    m_teamError.reset();
    runTeamOperation([this, t](const QString& token, Finish finish) {
        m_roles.backend->createTeam(t, token, current<Team>([this, finish](const Result<Team>& result) {
            if (const auto* failure = std::get_if<Failure>(&result))
                return finish(*failure);
            m_team = std::get<Team>(result);
            m_teamLoaded = true;
            // Terms of an earlier team are dropped and nothing is fetched for the new one; its
            // rows start empty.
            m_teamTerms.clear();
            m_roles.desktop->confirm(translate(QStringLiteral("Team «%1» creato").arg(m_team->name),
                QStringLiteral("Team \"%1\" created").arg(m_team->name)));
            finish(std::nullopt);
        }));
    });
}

void DictionaryModel::submitJoinTeam(const QString& code)
{
    // Codes are trimmed and put in capitals before sending, so " ab12" goes out as "AB12".
    const QString c = Text::trimSpacesAndTabs(code).toUpper();
    if (c.isEmpty())
        return;
    m_teamError.reset();
    runTeamOperation([this, c](const QString& token, Finish finish) {
        m_roles.backend->joinTeam(c, token, current<Team>([this, token, finish](const Result<Team>& result) {
            if (const auto* failure = std::get_if<Failure>(&result))
                return finish(*failure);
            m_team = std::get<Team>(result);
            m_teamLoaded = true;
            // Joining is confirmed before the terms are fetched, because it already holds: if the
            // fetch then fails, the user stays a member and sees the error as well.
            m_roles.desktop->confirm(translate(QStringLiteral("Sei nel team «%1»").arg(m_team->name),
                QStringLiteral("You're in team \"%1\"").arg(m_team->name)));
            fetchTeamTerms(token, finish);
        }));
    });
}

void DictionaryModel::submitTeamTerm(const QString& term)
{
    const QString t = Text::trimSpacesAndTabs(term);
    if (t.isEmpty())
        return;
    m_teamError.reset();
    runTeamOperation([this, t](const QString& token, Finish finish) {
        m_roles.backend->addTerm(t, token, current<QString>([this, token, finish](const Result<QString>& result) {
            if (const auto* failure = std::get_if<Failure>(&result))
                return finish(*failure);
            // The whole list is fetched again, so the rows and the stored copy follow the
            // backend's list instead of a local guess.
            fetchTeamTerms(token, finish);
        }));
    });
}

// Membership is dropped locally after the backend has agreed; on a failure the team and its terms
// stay as they were and the error is shown.
void DictionaryModel::leaveTeamAction()
{
    m_teamError.reset();
    runTeamOperation([this](const QString& token, Finish finish) {
        m_roles.backend->leaveTeam(token, current<bool>([this, finish](const Result<bool>& result) {
            if (const auto* failure = std::get_if<Failure>(&result))
                return finish(*failure);
            m_team.reset();
            m_teamTerms.clear();
            m_teamLoaded = true;
            clearTeamCache();
            m_roles.desktop->confirm(translate(QStringLiteral("Uscito dal team"), QStringLiteral("Left the team")));
            finish(std::nullopt);
        }));
    });
}

void DictionaryModel::copyInviteCode()
{
    if (!m_team)
        return;
    m_roles.desktop->copy(m_team->inviteCode);
    m_roles.desktop->confirm(translate(QStringLiteral("Codice copiato"), QStringLiteral("Code copied")));
}

void DictionaryModel::dismissTeamError()
{
    m_teamError.reset();
    Q_EMIT changed();
}

// Unlike dismissTeamError, this sends no signal, so a page still showing the message keeps it
// until the next changed.
void DictionaryModel::clearTeamError()
{
    m_teamError.reset();
}
