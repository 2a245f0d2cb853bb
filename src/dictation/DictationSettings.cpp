#include "dictation/DictationSettings.h"

#include "platform/UserDefaults.h"

namespace DictationSettings {
namespace {
UserDefaults& defaults()
{
    return UserDefaults::standard();
}

QVariantMap stringDictionary(const QString& key)
{
    const auto map = defaults().dictionary(key);
    if (!map)
        return {};
    for (auto it = map->cbegin(); it != map->cend(); ++it)
        if (it.value().typeId() != QMetaType::QString)
            return {};
    return *map;
}
} // namespace

QString hotkeyPreset()
{
    return defaults().stringValue(QStringLiteral("hotkeyPreset")).value_or(QStringLiteral("opt-space"));
}

qint64 hotkeyCustomKeyCode()
{
    return defaults().contains(QStringLiteral("hotkeyCustomKeyCode"))
        ? defaults().integerValue(QStringLiteral("hotkeyCustomKeyCode"))
        : -1;
}

qint64 hotkeyCustomModifiers()
{
    return defaults().integerValue(QStringLiteral("hotkeyCustomModifiers"));
}

QString hotkeyCustomLabel()
{
    return defaults().stringValue(QStringLiteral("hotkeyCustomLabel")).value_or(QString());
}

bool betaMuteMusic()
{
    return defaults().boolValue(QStringLiteral("betaMuteMusic"));
}

float silenceAbsoluteFloor()
{
    return defaults().contains(QStringLiteral("silenceAbsoluteFloor"))
        ? defaults().floatValue(QStringLiteral("silenceAbsoluteFloor"))
        : 0.002f;
}

bool debugMode()
{
    return defaults().boolValue(QStringLiteral("debugMode"));
}

std::optional<QString> typingSpeed()
{
    return defaults().stringValue(QStringLiteral("typingSpeed"));
}

QVariantMap contextOverrides()
{
    return stringDictionary(QStringLiteral("contextOverrides"));
}

QVariantMap domainOverrides()
{
    return stringDictionary(QStringLiteral("domainOverrides"));
}

bool hidePlaceholderWhileDictating()
{
    const QVariant value = defaults().object(QStringLiteral("hidePlaceholderWhileDictating"));
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

} // namespace DictationSettings
