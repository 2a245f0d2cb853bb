#pragma once

#include "admin/AdminServices.h"
#include "admin/AdminRecords.h"

#include <QDateTime>
#include <QSet>
#include <QWidget>

#include <optional>

class AdminUsersTable;
class KitText;
class QScrollArea;
class QVBoxLayout;
class QVButton;

// The admin dashboard: a header with the users count, the usage distribution and the overview's date,
// a refresh button, and two tabs: every user with their figures ("users") and the recognition
// quality over all synced sessions ("quality"). Everything comes from the admin endpoints.
class AdminDashboardView final : public QWidget {
    Q_OBJECT
public:
    struct State {
        QList<AdminUserRow> rows;
        bool loading = false;
        std::optional<QString> errorText;
        QSet<QString> expanded;
        std::optional<QDateTime> generatedAt;
        std::optional<AdminUsage> usage;
        QString tab = QStringLiteral("users");
        std::optional<AdminInsights> insights;
        std::optional<QString> insightsError;
        bool insightsLoading = false;
    };

    explicit AdminDashboardView(AdminServices services, QWidget* parent = nullptr);

    [[nodiscard]] const State& state() const { return m_state; }
    // Loads what is missing: the overview while the list is empty and no error is shown, the insights
    // until they arrive (a failed insights load is tried again here).
    void loadIfNeeded();
    // The refresh button: the overview again, and the insights when they are still missing.
    void reload();
    void selectTab(const QString& tab);
    void toggleExpanded(const QString& id);
    // Shows given state without loading (the screenshot scenes).
    void present(State state);

    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QVButton* refreshButton() const { return m_refresh; }
    [[nodiscard]] AdminUsersTable* usersTable() const { return m_table; }
    // The texts the selected tab shows now, in reading order (what a reader of the window would see).
    [[nodiscard]] QStringList shownTexts() const;

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reloadInsights();
    void refresh();
    [[nodiscard]] QWidget* usersTab();
    [[nodiscard]] QWidget* qualityTab() const;

    AdminServices m_services;
    State m_state;
    KitText* m_summary;
    QVButton* m_refresh;
    QWidget* m_tabBar;
    QVBoxLayout* m_tabHolder;
    QWidget* m_tabContent = nullptr;
    AdminUsersTable* m_table;
    QWidget* m_tableCard;
};

// The dashboard's window: made on the first show, hidden when closed, shown again with its state.
class AdminDashboardWindowController final {
public:
    explicit AdminDashboardWindowController(AdminServices services);
    ~AdminDashboardWindowController();
    void show();
    [[nodiscard]] QWidget* window() const { return m_window; }
    [[nodiscard]] AdminDashboardView* view() const { return m_view; }

private:
    AdminServices m_services;
    QWidget* m_window = nullptr;
    AdminDashboardView* m_view = nullptr;
};
