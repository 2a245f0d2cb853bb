#pragma once

#include "uikit/LanguageChoiceLook.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class CompositorBindingsBlock;
class QVPanelRow;
class QVPanelToggle;
class UserDefaults;

class SettingsHost;

// The first page: the dictation shortcut (and its sheet), the microphone, the two languages and the
// startup switches.
class GeneralPage final : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPage(SettingsHost& host, QWidget* parent = nullptr);

    // "Hold <shortcut label> and speak."
    [[nodiscard]] static QString shortcutCaption();
    // The twelve interface languages, then "misto" and "auto".
    [[nodiscard]] static LanguageChoiceLook::Options dictationLanguageOptions();
    // The name of the row whose code is the stored language; the first row's when none matches.
    [[nodiscard]] static QString dictationLanguageName(const QString& code);
    static void pickDictationLanguage(const QString& code, UserDefaults& defaults);
    static void pickInterfaceLanguage(const QString& code, UserDefaults& defaults);
    // Writes or removes the autostart entry; the switch then shows what is on disk.
    void setLaunchAtLogin(bool on);

    void showShortcutsSheet();
    [[nodiscard]] QDialog* shortcutsDialog() const { return m_sheetDialog; }
    [[nodiscard]] QVPanelToggle* launchAtLoginRow() const { return m_launchRow; }
    [[nodiscard]] QVPanelRow* shortcutRow() const { return m_shortcutRow; }
    [[nodiscard]] QVPanelRow* microphoneRow() const { return m_micRow; }
    // Null where the compositor's bindings are not the way to the dictation shortcut.
    [[nodiscard]] CompositorBindingsBlock* compositorBindings() const { return m_compositorBindings; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsHost& m_host;
    void refreshCaptions();

    QVPanelRow* m_shortcutRow = nullptr;
    QVPanelRow* m_micRow = nullptr;
    QVPanelRow* m_languageRow = nullptr;
    QVPanelRow* m_appLanguageRow = nullptr;
    QVPanelToggle* m_launchRow = nullptr;
    CompositorBindingsBlock* m_compositorBindings = nullptr;
    QPointer<QDialog> m_sheetDialog;
};
