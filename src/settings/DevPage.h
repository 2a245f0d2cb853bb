#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class QVPanelGroup;

class SettingsHost;

// The settings window's developer page, for administrators only: a segmented switch between the
// tools (onboarding replay and reset, engine restart, the log and the models folder) and the users
// overview of the admin tools.
class DevPage final : public QWidget {
    Q_OBJECT
public:
    enum class Half { tools, users };

    explicit DevPage(SettingsHost& host, QWidget* parent = nullptr);

    void selectHalf(Half half);
    [[nodiscard]] Half half() const { return m_half; }
    [[nodiscard]] QString flash() const { return m_flash; }
    // Shows a confirmation line under the groups for 4 seconds; a newer line keeps its own 4 seconds.
    void setFlash(const QString& text);

    void replayOnboarding();
    void resetOnboarding();
    void restartEngines();
    void revealLog();
    void openModelsFolder();

    // The half the screenshot mode opens on ("users" opens the users overview).
    static void setInitialHalf(const QString& half);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsHost& m_host;
    void rebuild();
    void showFlash();

    Half m_half;
    QString m_flash;
    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
    QWidget* m_picker;
    QPointer<QVPanelGroup> m_flashGroup;
};
