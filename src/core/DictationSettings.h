#pragma once

#include <QString>
#include <QMap>

#include <optional>

// The defaults keys this folder reads, each with its default: through the application core's
// accessors where it has one, else read here, the one place of this folder that reads the store.
namespace DictationSettings {

[[nodiscard]] QString hotkeyPreset(); // "opt-space"
[[nodiscard]] qint64 hotkeyCustomKeyCode(); // -1
[[nodiscard]] qint64 hotkeyCustomModifiers(); // 0
[[nodiscard]] QString hotkeyCustomLabel(); // ""
[[nodiscard]] bool betaMuteMusic(); // false
[[nodiscard]] float silenceAbsoluteFloor(); // 0.002
[[nodiscard]] bool debugMode(); // false
[[nodiscard]] std::optional<QString> typingSpeed(); // absent counts as "instant"
[[nodiscard]] QMap<QString, QString> contextOverrides(); // empty when absent or not all strings
[[nodiscard]] QMap<QString, QString> domainOverrides(); // the same
[[nodiscard]] bool hidePlaceholderWhileDictating(); // absent or not a bool: true

} // namespace DictationSettings
