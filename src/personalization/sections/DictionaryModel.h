#pragma once

#include "core/SlotInventory.h"
#include "personalization/PackFiles.h"
#include "personalization/PackStore.h"
#include "personalization/sections/DictionaryAccount.h"
#include "personalization/sections/DictionaryDesktop.h"
#include "personalization/sections/TeamBackend.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The rules of the dictionary section and its team panel: the personal terms, the rows of each filter,
// the suggestion chips, adding and removing words, the pack, and the team operations against the
// backend. Main thread only; the view draws what it says and redraws on changed().
class UserDefaults;

class DictionaryModel final : public QObject {
    Q_OBJECT
public:
    enum class Source { personale, team, pacchetto, automatico };
    struct Row {
        QString term;
        Source source;
        bool operator==(const Row&) const = default;
    };
    enum class PanelState { signedOut, checking, noTeam, member };

    // An empty role is given its Null implementation.
    struct Roles {
        std::shared_ptr<TeamBackend> backend;
        std::shared_ptr<DictionaryAccount> account;
        std::shared_ptr<DictionaryDesktop> desktop;
        // The installed dictionary pack the section shows.
        std::shared_ptr<const InstalledPacks> packs;

        [[nodiscard]] SlotInventory slotInventory() const;
    };

    // The stored dictionary is read and written in defaults, which outlives the model.
    DictionaryModel(
        UserDefaults& defaults, Roles roles, std::optional<QStringList> demoTerms, QObject* parent = nullptr);
    ~DictionaryModel() override;

    [[nodiscard]] const Roles& roles() const { return m_roles; }
    // The roles, and whether changed() is heard.
    [[nodiscard]] SlotInventory slotInventory() const;

    // The personal terms: the stored text's lines trimmed of spaces and tabs, blank ones dropped.
    [[nodiscard]] QStringList terms() const;
    [[nodiscard]] QStringList automaticTerms() const;
    [[nodiscard]] QList<Row> rows() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] bool showsEmptyState() const;
    // "all", "personal", "team", then "pack" while a pack is installed.
    [[nodiscard]] QStringList filterIds() const;
    [[nodiscard]] QString filterLabel(const QString& id) const;
    [[nodiscard]] QStringList bannerChips() const;
    [[nodiscard]] static QStringList bannerChips(const QStringList& candidates, const QStringList& existing);
    [[nodiscard]] static QStringList splitTerms(const QString& raw);
    // The add sheet may confirm this text.
    [[nodiscard]] bool canAdd(const QString& word) const;

    void selectFilter(const QString& id);
    void closeBanner();
    void addWord(const QString& word);
    void removePersonalWord(const QString& word);
    void removeRow(const Row& row);
    void removePack();
    void setHistoryEnabled(bool enabled);
    [[nodiscard]] bool historyEnabled() const;

    void load();
    void identityChanged();
    void reloadDictionary();

    // Team panel.
    [[nodiscard]] PanelState panelState() const;
    void submitCreateTeam(const QString& name);
    void submitJoinTeam(const QString& code);
    void submitTeamTerm(const QString& term);
    void leaveTeamAction();
    void copyInviteCode();
    void dismissTeamError();
    void clearTeamError();

    [[nodiscard]] const QString& filter() const { return m_filter; }
    [[nodiscard]] bool showBanner() const { return m_showBanner; }
    [[nodiscard]] const std::optional<DictionaryPack>& pack() const { return m_pack; }
    [[nodiscard]] const std::optional<TeamDictionaryClient::Team>& team() const { return m_team; }
    [[nodiscard]] bool teamLoaded() const { return m_teamLoaded; }
    [[nodiscard]] const QList<TeamDictionaryClient::Term>& teamTerms() const { return m_teamTerms; }
    [[nodiscard]] const std::optional<QString>& teamError() const { return m_teamError; }
    [[nodiscard]] bool teamBusy() const { return m_teamBusy; }
    [[nodiscard]] bool isDemo() const { return m_demoTerms.has_value(); }

Q_SIGNALS:
    // What the section shows changed.
    void changed();

private:
    // The one answer of a team operation: its failure, or none.
    using Finish = std::function<void(std::optional<TeamDictionaryClient::Failure>)>;
    // operation(token, finish) sends the requests and calls finish once.
    template <class Operation> void runTeamOperation(Operation operation);
    void refreshTeam(const QString& token, Finish finish);
    void fetchTeamTerms(const QString& token, Finish finish);
    void clearTeamCache();
    void storeTerms(const QStringList& terms);
    // Wraps a reply handler so that one arriving after an account switch (or the section's end) is dropped.
    template <class T, class Handler> TeamDictionaryClient::Completion<T> current(Handler handler);

    [[nodiscard]] std::optional<QString> currentToken() const;

    UserDefaults& m_defaults;
    Roles m_roles;
    std::optional<QStringList> m_demoTerms;
    QString m_dictionaryRaw;
    QString m_filter = QStringLiteral("all");
    bool m_showBanner = true;
    std::optional<DictionaryPack> m_pack;
    std::optional<TeamDictionaryClient::Team> m_team;
    bool m_teamLoaded = false;
    QList<TeamDictionaryClient::Term> m_teamTerms;
    std::optional<QString> m_teamError;
    bool m_teamBusy = false;
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
