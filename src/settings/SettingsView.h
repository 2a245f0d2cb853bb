#pragma once

#include <QPointer>
#include <QWidget>

class AuthSession;
class SettingsHost;
class SettingsNavigator;
class SettingsSidebar;
class QHBoxLayout;

// The whole content of the settings window: a rounded card holding the sidebar and the page the navigator
// asks for. A page is built afresh each time it is shown; its settings live in the defaults.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    // host: what the pages ask of the program and tell it; it outlives the view.
    SettingsView(SettingsNavigator& navigator, AuthSession& session, SettingsHost& host, QWidget* parent = nullptr);

    // The page for an id as the page switch builds it (also for the renderer).
    [[nodiscard]] static QWidget* makePage(const QString& pageId, AuthSession& session, SettingsHost& host);

    [[nodiscard]] SettingsSidebar* sidebar() const { return m_sidebar; }
    [[nodiscard]] SettingsNavigator& navigator() const { return m_navigator; }
    [[nodiscard]] QWidget* page() const { return m_page; }
    // The id of the page shown.
    [[nodiscard]] const QString& shownPage() const { return m_shownPage; }

    // The sidebar's whole height and a page wide enough for its rows: a smaller window scrolls the view.
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QSize sizeHint() const override { return { 940, 640 }; }

Q_SIGNALS:
    // A new page is in place (the window measures its first paint from here).
    void pageShown(const QString& pageId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool isAdmin() const;
    void refreshSidebar();
    void showPage(bool force);
    void applyDirection();

    SettingsNavigator& m_navigator;
    AuthSession& m_session;
    SettingsHost& m_host;
    QWidget* m_card;
    QWidget* m_frame;
    SettingsSidebar* m_sidebar;
    QHBoxLayout* m_pageHolder;
    QPointer<QWidget> m_page;
    QString m_shownPage;
};
