#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The defaults keys this folder reads, each with its default. The application core's accessors
// replace these once they exist; until then this is the one place that reads the store directly.
namespace DictationSettings {

[[nodiscard]] QString hotkeyPreset(); // "opt-space"
[[nodiscard]] qint64 hotkeyCustomKeyCode(); // -1
[[nodiscard]] qint64 hotkeyCustomModifiers(); // 0
[[nodiscard]] QString hotkeyCustomLabel(); // ""
[[nodiscard]] bool betaMuteMusic(); // false
[[nodiscard]] float silenceAbsoluteFloor(); // 0.002
[[nodiscard]] bool debugMode(); // false
[[nodiscard]] std::optional<QString> typingSpeed(); // absent counts as "instant"
[[nodiscard]] QVariantMap contextOverrides(); // empty when absent or not all strings
[[nodiscard]] QVariantMap domainOverrides(); // the same
[[nodiscard]] bool hidePlaceholderWhileDictating(); // absent or not a bool: true

} // namespace DictationSettings
