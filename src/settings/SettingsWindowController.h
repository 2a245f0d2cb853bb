#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "settings/SettingsView.h"

class AuthSession;
class SettingsHost;
class SettingsNavigator;
class QWidget;

// Creates the settings window on the first show and keeps it for the run: closing only hides it, and the
// next show brings back the same window, size, position and page. Re-titles it on a language change and
// grows it for the developer page.
class SettingsWindowController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindowController)
public:
    // host: what the pages ask of the program and tell it; it outlives the controller.
    SettingsWindowController(
        SettingsNavigator& navigator, AuthSession& session, SettingsHost& host, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Selects the page when an id is given (stored as given), then shows the window in front.
    void show(const std::optional<QString>& tab = std::nullopt);

    [[nodiscard]] QWidget* window() const { return m_window; }
    [[nodiscard]] SettingsView* view() const { return m_view; }
    [[nodiscard]] SettingsNavigator& navigator() const { return m_navigator; }
    [[nodiscard]] static QString windowTitle();

Q_SIGNALS:
    // The window painted a page for the first time since it was chosen (benchmarks, tests).
    void pageFirstPainted(const QString& pageId);

private:
    void enlargeForDeveloperPage(const QString& tab);
    bool eventFilter(QObject* watched, QEvent* event) override;

    SettingsNavigator& m_navigator;
    AuthSession& m_session;
    SettingsHost& m_host;
    QPointer<QWidget> m_window;
    QPointer<SettingsView> m_view;
    bool m_awaitingPaint = false;
};
