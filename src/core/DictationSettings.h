#pragma once

#include <QString>
#include <QMap>

#include <optional>

class UserDefaults;

// The defaults keys this folder reads, each with its default: through the application core's
// accessors where it has one, else read here, the one place of this folder that reads the store. Each reads the
// store it is given; the forms without one read the standard store, for the callers not handed one yet.
namespace DictationSettings {

[[nodiscard]] QString hotkeyPreset(const UserDefaults& defaults); // "opt-space"
[[nodiscard]] qint64 hotkeyCustomKeyCode(const UserDefaults& defaults); // -1
[[nodiscard]] qint64 hotkeyCustomModifiers(const UserDefaults& defaults); // 0
[[nodiscard]] QString hotkeyCustomLabel(const UserDefaults& defaults); // ""
[[nodiscard]] bool betaMuteMusic(const UserDefaults& defaults); // false
[[nodiscard]] float silenceAbsoluteFloor(const UserDefaults& defaults); // 0.002
[[nodiscard]] bool debugMode(const UserDefaults& defaults); // false
[[nodiscard]] std::optional<QString> typingSpeed(const UserDefaults& defaults); // absent counts as "instant"
// Empty when absent or not all strings, the domain overrides the same.
[[nodiscard]] QMap<QString, QString> contextOverrides(const UserDefaults& defaults);
[[nodiscard]] QMap<QString, QString> domainOverrides(const UserDefaults& defaults);
[[nodiscard]] bool hidePlaceholderWhileDictating(const UserDefaults& defaults); // absent or not a bool: true

[[nodiscard]] QString hotkeyPreset();
[[nodiscard]] qint64 hotkeyCustomKeyCode();
[[nodiscard]] qint64 hotkeyCustomModifiers();
[[nodiscard]] QString hotkeyCustomLabel();
[[nodiscard]] bool betaMuteMusic();
[[nodiscard]] float silenceAbsoluteFloor();
[[nodiscard]] bool debugMode();
[[nodiscard]] std::optional<QString> typingSpeed();
[[nodiscard]] QMap<QString, QString> contextOverrides();
[[nodiscard]] QMap<QString, QString> domainOverrides();
[[nodiscard]] bool hidePlaceholderWhileDictating();

} // namespace DictationSettings
