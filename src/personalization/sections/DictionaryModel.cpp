#include "personalization/sections/DictionaryModel.h"

#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "core/Localization.h"
#include "personalization/PackStore.h"
#include "personalization/TeamTerms.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <algorithm>

using TeamDictionaryClient::Failure;
using TeamDictionaryClient::Result;
using TeamDictionaryClient::Team;
using TeamDictionaryClient::Term;

namespace {

bool isLineSeparator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}
} // namespace

SlotInventory DictionaryModel::Environment::slotInventory() const
{
    // A structured binding of every member: a member added to the environment must be named here.
    // backend is a bundle of its own, checked where it is built.
    const auto& [backend, token, toast, autoTerms, copyText] = *this;
    return SlotInventory("DictionaryModel::Environment")
        .slot("token", token)
        .slot("toast", toast)
        .slot("autoTerms", autoTerms)
        .slot("copyText", copyText);
}

DictionaryModel::DictionaryModel(Environment environment, std::optional<QStringList> demoTerms)
    : m_env(std::move(environment))
    , m_demoTerms(std::move(demoTerms))
{
}

DictionaryModel::~DictionaryModel()
{
    *m_alive = false;
}

void DictionaryModel::changed()
{
    if (onChange)
        onChange();
}

QStringList DictionaryModel::splitTerms(const QString& raw)
{
    QStringList out;
    qsizetype start = 0;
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
    return m_env.autoTerms ? m_env.autoTerms() : QStringList();
}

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
    return m_pack ? m_pack->nome : QString();
}

QStringList DictionaryModel::bannerChips(const QStringList& candidates, const QStringList& existing)
{
    QSet<QString> taken;
    for (const QString& term : existing)
        taken.insert(Text::toLower(term));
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
        taken.insert(lower);
        chips.append(text);
    }
    return chips;
}

QStringList DictionaryModel::bannerChips() const
{
    return bannerChips(automaticTerms(), terms());
}

bool DictionaryModel::canAdd(const QString& word) const
{
    const QString t = Text::trimSpacesAndTabs(word);
    return !t.isEmpty() && !terms().contains(t);
}

void DictionaryModel::selectFilter(const QString& id)
{
    m_filter = id;
    changed();
}

void DictionaryModel::closeBanner()
{
    m_showBanner = false;
    changed();
}

void DictionaryModel::storeTerms(const QStringList& list)
{
    const QString joined = list.join(u'\n');
    m_dictionaryRaw = joined;
    // Demonstration data never reaches the account's stored dictionary.
    if (!m_demoTerms)
        setDictionaryText(joined, UserDefaults::standard());
    changed();
}

void DictionaryModel::addWord(const QString& word)
{
    const QString t = Text::trimSpacesAndTabs(word);
    if (t.isEmpty() || terms().contains(t))
        return;
    if (m_demoTerms) {
        m_demoTerms->append(t);
        changed();
        return;
    }
    storeTerms(terms() << t);
}

void DictionaryModel::removePersonalWord(const QString& word)
{
    if (m_demoTerms) {
        m_demoTerms->removeAll(word);
        changed();
        return;
    }
    QStringList list = terms();
    list.removeAll(word);
    storeTerms(list);
}

void DictionaryModel::removeRow(const Row& row)
{
    if (row.source == Source::team) {
        m_teamError.reset();
        const QString term = row.term;
        runTeamOperation([this, term](const QString& token, Finish finish) {
            m_env.backend.removeTerm(term, token, current<bool>([this, token, finish](const Result<bool>& result) {
                if (const auto* failure = std::get_if<Failure>(&result))
                    return finish(*failure);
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
    m_filter = QStringLiteral("personal");
    if (m_env.toast)
        m_env.toast(translate(QStringLiteral("Pacchetto rimosso"), QStringLiteral("Package removed")));
    changed();
}

bool DictionaryModel::historyEnabled() const
{
    const UserDefaults& defaults = UserDefaults::standard();
    return readSetting(defaults, SettingsKeys::historyEnabled);
}

void DictionaryModel::setHistoryEnabled(bool enabled)
{
    writeSetting(SettingsKeys::historyEnabled, enabled);
    changed();
}

void DictionaryModel::load()
{
    m_pack = DictionaryPacks::current();
    if (!m_demoTerms) {
        m_dictionaryRaw = dictionaryText(UserDefaults::standard()).value_or(QString());
        if (const auto token = m_env.token ? m_env.token() : std::nullopt) {
            changed();
            runTeamOperation([this](const QString& t, Finish finish) { refreshTeam(t, finish); });
            return;
        }
    }
    m_teamLoaded = true;
    changed();
}

void DictionaryModel::identityChanged()
{
    // Whatever is still on its way belongs to the account that asked for it.
    ++m_generation;
    m_teamBusy = false;
    if (!m_demoTerms)
        m_dictionaryRaw = dictionaryText(UserDefaults::standard()).value_or(QString());
    m_team.reset();
    m_teamTerms.clear();
    m_teamLoaded = false;
    if (!m_demoTerms && m_env.token && m_env.token()) {
        changed();
        runTeamOperation([this](const QString& t, Finish finish) { refreshTeam(t, finish); });
        return;
    }
    m_teamLoaded = true;
    changed();
}

void DictionaryModel::reloadDictionary()
{
    if (m_demoTerms)
        return;
    m_dictionaryRaw = dictionaryText(UserDefaults::standard()).value_or(QString());
    changed();
}

DictionaryModel::PanelState DictionaryModel::panelState() const
{
    if (m_demoTerms || !m_env.token || !m_env.token())
        return PanelState::signedOut;
    if (m_team)
        return PanelState::member;
    return m_teamLoaded ? PanelState::noTeam : PanelState::checking;
}

template <class T>
TeamDictionaryClient::Completion<T> DictionaryModel::current(std::function<void(const Result<T>&)> handler)
{
    return [this, handler = std::move(handler), generation = m_generation, alive = std::weak_ptr<bool>(m_alive)](
               const Result<T>& result) {
        if (alive.expired() || generation != m_generation)
            return;
        handler(result);
    };
}

void DictionaryModel::runTeamOperation(Operation operation)
{
    if (m_demoTerms)
        return;
    const auto token = m_env.token ? m_env.token() : std::nullopt;
    if (!token)
        return;
    m_teamBusy = true;
    changed();
    const quint64 generation = m_generation;
    operation(*token, [this, generation, alive = std::weak_ptr<bool>(m_alive)](std::optional<Failure> failure) {
        if (alive.expired() || generation != m_generation)
            return;
        m_teamBusy = false;
        if (failure)
            m_teamError = TeamDictionaryClient::message(*failure);
        changed();
    });
}

void DictionaryModel::clearTeamCache()
{
    if (!storedTeamTerms().isEmpty()) {
        storeTeamTerms({});
        NotificationCenter::shared().post(qvDictionaryChanged);
    }
}

void DictionaryModel::refreshTeam(const QString& token, Finish finish)
{
    m_env.backend.fetchTeam(
        token, current<std::optional<Team>>([this, token, finish](const Result<std::optional<Team>>& result) {
            if (const auto* failure = std::get_if<Failure>(&result)) {
                m_teamLoaded = true;
                return finish(*failure == Failure::noTeam ? std::nullopt : std::optional<Failure>(*failure));
            }
            const auto& team = std::get<std::optional<Team>>(result);
            m_team = team;
            m_teamLoaded = true;
            if (team)
                return fetchTeamTerms(token, finish);
            m_teamTerms.clear();
            clearTeamCache();
            finish(std::nullopt);
        }));
}

void DictionaryModel::fetchTeamTerms(const QString& token, Finish finish)
{
    m_env.backend.fetchTerms(token, current<QList<Term>>([this, finish](const Result<QList<Term>>& result) {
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
        if (texts != storedTeamTerms()) {
            storeTeamTerms(texts);
            NotificationCenter::shared().post(qvDictionaryChanged);
        }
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
        m_env.backend.createTeam(t, token, current<Team>([this, finish](const Result<Team>& result) {
            if (const auto* failure = std::get_if<Failure>(&result))
                return finish(*failure);
            m_team = std::get<Team>(result);
            m_teamLoaded = true;
            m_teamTerms.clear();
            if (m_env.toast)
                m_env.toast(translate(QStringLiteral("Team «%1» creato").arg(m_team->name),
                    QStringLiteral("Team \"%1\" created").arg(m_team->name)));
            finish(std::nullopt);
        }));
    });
}

void DictionaryModel::submitJoinTeam(const QString& code)
{
    const QString c = Text::trimSpacesAndTabs(code).toUpper();
    if (c.isEmpty())
        return;
    m_teamError.reset();
    runTeamOperation([this, c](const QString& token, Finish finish) {
        m_env.backend.joinTeam(c, token, current<Team>([this, token, finish](const Result<Team>& result) {
            if (const auto* failure = std::get_if<Failure>(&result))
                return finish(*failure);
            m_team = std::get<Team>(result);
            m_teamLoaded = true;
            if (m_env.toast)
                m_env.toast(translate(QStringLiteral("Sei nel team «%1»").arg(m_team->name),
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
        m_env.backend.addTerm(t, token, current<QString>([this, token, finish](const Result<QString>& result) {
            if (const auto* failure = std::get_if<Failure>(&result))
                return finish(*failure);
            fetchTeamTerms(token, finish);
        }));
    });
}

void DictionaryModel::leaveTeamAction()
{
    m_teamError.reset();
    runTeamOperation([this](const QString& token, Finish finish) {
        m_env.backend.leaveTeam(token, current<bool>([this, finish](const Result<bool>& result) {
            if (const auto* failure = std::get_if<Failure>(&result))
                return finish(*failure);
            m_team.reset();
            m_teamTerms.clear();
            m_teamLoaded = true;
            clearTeamCache();
            if (m_env.toast)
                m_env.toast(translate(QStringLiteral("Uscito dal team"), QStringLiteral("Left the team")));
            finish(std::nullopt);
        }));
    });
}

void DictionaryModel::copyInviteCode()
{
    if (!m_team)
        return;
    if (m_env.copyText)
        m_env.copyText(m_team->inviteCode);
    if (m_env.toast)
        m_env.toast(translate(QStringLiteral("Codice copiato"), QStringLiteral("Code copied")));
}

void DictionaryModel::dismissTeamError()
{
    m_teamError.reset();
    changed();
}

void DictionaryModel::clearTeamError()
{
    m_teamError.reset();
}
