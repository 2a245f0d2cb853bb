#pragma once

#include "admin/AdminServices.h"
#include "admin/AdminRecords.h"
#include "admin/DeveloperRows.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class AdminUsersTable;
class MainSectionScroll;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class QVButton;

// The users half of the settings window's developer page: overview cards over all users, a searchable,
// filterable and sortable users table, and one user's detail with their synced sessions' insights
// computed on this computer. Everything comes from the admin endpoints; the server decides access.
class DeveloperSectionView final : public QWidget {
    Q_OBJECT
public:
    struct State {
        QList<AdminUserRow> rows;
        std::optional<AdminUsage> usage;
        std::optional<AdminInsights> insights;
        std::optional<QDateTime> generatedAt;
        bool loading = false;
        std::optional<QString> errorText;
        QString search;
        DeveloperRows::Filter filter = DeveloperRows::Filter::all;
        DeveloperRows::SortField sort = DeveloperRows::SortField::lastSeen;
        bool ascending = false;
        std::optional<AdminUserRow> selectedUser;
        QList<AdminSession> userSessions;
        bool userConsent = true;
        bool userLoading = false;
        std::optional<QString> userError;
    };

    explicit DeveloperSectionView(AdminServices services, QWidget* parent = nullptr);

    [[nodiscard]] const State& state() const { return m_state; }
    void loadIfNeeded();
    void loadOverview();
    void openUser(const AdminUserRow& row);
    void back();
    void setSearch(const QString& text);
    void setFilter(DeveloperRows::Filter filter);
    void toggleSort(DeveloperRows::SortField field);
    [[nodiscard]] QList<AdminUserRow> visibleRows() const;
    // Shows given state without loading (the screenshot scenes).
    void present(State state);

    [[nodiscard]] AdminUsersTable* usersTable() const { return m_table; }
    [[nodiscard]] QVButton* refreshButton() const { return m_refresh; }
    // The texts of the page shown now (cards, headings, figures), for tests that read the page.
    [[nodiscard]] QStringList shownTexts() const;

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshTable();
    [[nodiscard]] QWidget* overviewCards() const;
    [[nodiscard]] QWidget* detailPage();

    AdminServices m_services;
    State m_state;
    QStackedLayout* m_pages;
    MainSectionScroll* m_overview;
    MainSectionScroll* m_detailScroll = nullptr;
    QVButton* m_refresh;
    QVBoxLayout* m_statusHolder;
    QWidget* m_status = nullptr;
    QVBoxLayout* m_cardsHolder;
    QWidget* m_cards = nullptr;
    QWidget* m_toolbar;
    QLineEdit* m_searchField;
    QList<QWidget*> m_chips;
    class KitText* m_dateLabel;
    AdminUsersTable* m_table;
    QWidget* m_tableCard;
};
