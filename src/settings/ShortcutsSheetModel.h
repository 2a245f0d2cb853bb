#pragma once

#include "uikit/MenuFieldLook.h"

#include <QString>

#include <functional>
#include <optional>

class UserDefaults;

// The shortcuts sheet's state and rules: the five shortcut keys of the defaults, the recording state
// and the refusal message. Every change of the shortcut asks the delegate (through hotkeyChanged) to
// register the dictation hot key again.
class ShortcutsSheetModel final {
public:
    ShortcutsSheetModel(UserDefaults& defaults, std::function<void()> hotkeyChanged);

    [[nodiscard]] const std::optional<QString>& editing() const { return m_editing; }
    [[nodiscard]] const std::optional<QString>& rejected() const { return m_rejected; }

    [[nodiscard]] QString hotkeyPreset() const;
    [[nodiscard]] bool holdOptionToDictate() const;
    [[nodiscard]] qint64 customKeyCode() const;
    [[nodiscard]] QString customLabel() const;
    // The presets, then "custom" while a recorded combination exists.
    [[nodiscard]] MenuFieldLook::Options presetOptions() const;
    // The key caps of the shortcut in force.
    [[nodiscard]] QStringList currentTokens() const;
    // The recorder's label: the recorded combination, else "Press…".
    [[nodiscard]] QString recorderLabel() const;

    void toggleEditing();
    // True when the combination was stored; false leaves the keys and shows why.
    bool recordCustom(int keyCode, quint64 flags, const QString& label);
    void resetToDefaults();
    void choosePreset(const QString& id);
    void setHoldOptionToDictate(bool on);

    [[nodiscard]] static QString refusal(const QString& label);

private:
    UserDefaults& m_defaults;
    std::function<void()> m_hotkeyChanged;
    std::optional<QString> m_editing;
    std::optional<QString> m_rejected;
};
