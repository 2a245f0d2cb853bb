/*
 * Reads and writes the dictation shortcut directly in the defaults, keeping in memory just the
 * editing state and the text of the last refusal. The setting getters read the store at each call,
 * so a sheet redrawn after a change shows what was stored. Paths that change the shortcut write
 * their keys first and call m_hotkeyChanged last, so the callback finds the complete new values.
 */
#include "settings/ShortcutsSheetModel.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "dictation/HotKeyManager.h"
#include "platform/UserDefaults.h"

namespace {
const QString dictationEditing = QStringLiteral("dictation");
} // namespace

// The model keeps a reference to defaults, which must outlive it. hotkeyChanged must hold a
// callable: it is invoked unchecked, and calling an empty std::function throws.
ShortcutsSheetModel::ShortcutsSheetModel(UserDefaults& defaults, std::function<void()> hotkeyChanged)
    : m_defaults(defaults)
    , m_hotkeyChanged(std::move(hotkeyChanged))
{
}

QString ShortcutsSheetModel::hotkeyPreset() const
{
    return readSetting(m_defaults, SettingsKeys::hotkeyPreset);
}

bool ShortcutsSheetModel::holdOptionToDictate() const
{
    return readSetting(m_defaults, SettingsKeys::holdOptionToDictate);
}

qint64 ShortcutsSheetModel::customKeyCode() const
{
    return readSetting(m_defaults, SettingsKeys::hotkeyCustomKeyCode);
}

QString ShortcutsSheetModel::customLabel() const
{
    return readSetting(m_defaults, SettingsKeys::hotkeyCustomLabel);
}

MenuFieldLook::Options ShortcutsSheetModel::presetOptions() const
{
    MenuFieldLook::Options options;
    for (const auto& preset : HotKeyManager::hotKeyPresets())
        options.append({ preset.id, preset.label });
    // A code of 0 or more means a combination is recorded; resetToDefaults() stores -1, which
    // drops this entry. Choosing a preset leaves the code alone, so the recorded combination stays
    // on offer.
    if (customKeyCode() >= 0)
        options.append({ QStringLiteral("custom"),
            translate(QStringLiteral("Personalizzata (") + customLabel() + QStringLiteral(")"),
                QStringLiteral("Custom (") + customLabel() + QStringLiteral(")")) });
    return options;
}

QStringList ShortcutsSheetModel::currentTokens() const
{
    return HotKeyManager::currentHotKey().keyCaps;
}

QString ShortcutsSheetModel::recorderLabel() const
{
    const QString label = customLabel();
    return label.isEmpty() ? translate(QStringLiteral("Premi…"), QStringLiteral("Press…")) : label;
}

void ShortcutsSheetModel::toggleEditing()
{
    // Cleared in both directions, so a refusal from an earlier attempt does not reappear when
    // editing starts again.
    m_rejected.reset();
    if (m_editing == dictationEditing)
        m_editing.reset();
    else
        m_editing = dictationEditing;
}

QString ShortcutsSheetModel::refusal(const QString& label)
{
    return translate(QStringLiteral("Serve Ctrl, Alt o Super (anche insieme a Shift) oppure un tasto funzione: «") + label
            + QStringLiteral("» da solo verrebbe rubato a tutte le app."),
        QStringLiteral("You need Ctrl, Alt or Super (Shift may be added) or a function key: “") + label
            + QStringLiteral("” alone would be stolen from every app."));
}

bool ShortcutsSheetModel::recordCustom(int keyCode, quint64 flags, const QString& label)
{
    // A refused combination returns before any write: the previous shortcut stays stored, and
    // m_editing is untouched, so the user can try again.
    if (!HotKeyManager::isValidCustomHotKey(keyCode, flags)) {
        m_rejected = refusal(label);
        return false;
    }
    m_rejected.reset();
    writeSetting(m_defaults, SettingsKeys::hotkeyCustomKeyCode, qint64(keyCode));
    writeSetting(m_defaults, SettingsKeys::hotkeyCustomModifiers, qint64(flags));
    writeSetting(m_defaults, SettingsKeys::hotkeyCustomLabel, label);
    // Written after the code, modifiers and label, so the preset does not name a combination that
    // is still partly stored.
    writeSetting(m_defaults, SettingsKeys::hotkeyPreset, QStringLiteral("custom"));
    m_editing.reset();
    m_hotkeyChanged();
    return true;
}

void ShortcutsSheetModel::resetToDefaults()
{
    writeSetting(m_defaults, SettingsKeys::hotkeyCustomKeyCode, qint64(-1));
    writeSetting(m_defaults, SettingsKeys::hotkeyCustomModifiers, qint64(0));
    writeSetting(m_defaults, SettingsKeys::hotkeyCustomLabel, QString());
    writeSetting(m_defaults, SettingsKeys::hotkeyPreset, QStringLiteral("opt-space"));
    writeSetting(m_defaults, SettingsKeys::holdOptionToDictate, true);
    m_rejected.reset();
    m_editing.reset();
    m_hotkeyChanged();
}

void ShortcutsSheetModel::choosePreset(const QString& id)
{
    // The id is stored unchecked. "custom" from presetOptions() is a valid choice too and brings
    // the recorded combination back.
    writeSetting(m_defaults, SettingsKeys::hotkeyPreset, id);
    m_rejected.reset();
    m_hotkeyChanged();
}

void ShortcutsSheetModel::setHoldOptionToDictate(bool on)
{
    // Its readers read the key on every Option event: nothing to register again.
    writeSetting(m_defaults, SettingsKeys::holdOptionToDictate, on);
}
