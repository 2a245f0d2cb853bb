#pragma once

#include <QWidget>

class QVBoxLayout;
class UserDefaults;

class SettingsHost;

// How the dictation indicator looks and where it lives, the theme and the writing animation. Every control
// is bound to a defaults key; the page keeps no state of its own and draws itself again after a change of
// the home (the bar-only rows come and go).
class AppearancePage final : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePage(SettingsHost& host, QWidget* parent = nullptr);

    // On while typingSpeed is anything but "instant" (absent counts as "instant").
    [[nodiscard]] static bool writingAnimationOn(const UserDefaults& defaults);
    // On: "natural" stays, anything else becomes "fast"; off: "instant".
    static void setWritingAnimation(bool on, UserDefaults& defaults);
    // Whether the bar-only rows show: uiHome is exactly "bar" (absent counts as "bar").
    [[nodiscard]] static bool homeIsBar(const UserDefaults& defaults);

    void rebuild();

private:
    SettingsHost& m_host;
    [[nodiscard]] QWidget* buildPage();

    QVBoxLayout* m_layout;
    QWidget* m_page = nullptr;
};
