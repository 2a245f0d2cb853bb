/*
 * Converts one loosely typed window-list entry into a NotchWindowInfo, strict about the bounds and
 * lenient about the rest.
 */
#include "overlay/notch/NotchWindowInfo.h"

std::optional<NotchWindowInfo> NotchWindowInfo::fromWindowInfo(const QVariantMap& entry, double firstScreenTop)
{
    const QVariant boundsValue = entry.value(QStringLiteral("bounds"));
    if (boundsValue.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap bounds = boundsValue.toMap();
    double numbers[4] = {};
    const char* keys[4] = { "X", "Y", "Width", "Height" };
    for (int i = 0; i < 4; ++i) {
        const QVariant value = bounds.value(QString::fromLatin1(keys[i]));
        bool ok = false;
        numbers[i] = value.toDouble(&ok);
        // A missing key gives an invalid variant and a non-numeric value clears ok; either rejects
        // the entry.
        if (!value.isValid() || !ok)
            return std::nullopt;
    }
    NotchWindowInfo info;
    const QVariant owner = entry.value(QStringLiteral("owner"));
    info.owner = owner.typeId() == QMetaType::QString ? owner.toString() : QString();
    bool ok = false;
    const int pid = entry.value(QStringLiteral("pid")).toInt(&ok);
    info.pid = ok ? pid : 0;
    const int layer = entry.value(QStringLiteral("layer")).toInt(&ok);
    info.layer = ok ? layer : 0;
    const double alpha = entry.value(QStringLiteral("alpha")).toDouble(&ok);
    info.alpha = ok ? alpha : 1.0;
    // Flips y: with firstScreenTop 1000, a window at Y 100 and 300 high gets its lower edge at
    // 600.
    info.frame = QRectF(numbers[0], firstScreenTop - numbers[1] - numbers[3], numbers[2], numbers[3]);
    return info;
}
