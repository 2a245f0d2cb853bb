#pragma once

#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <optional>

// One on-screen window as the notch occupancy judges it; frame in screen points, y upward.
struct NotchWindowInfo {
    QString owner;
    qint32 pid = 0;
    int layer = 0;
    QRectF frame;
    double alpha = 1.0;
    bool operator==(const NotchWindowInfo&) const = default;

    // One entry of a window list: "bounds" (a map of the numbers "X", "Y", "Width", "Height", with y
    // downward from the top of the first screen), "owner", "pid", "layer", "alpha". None without
    // usable bounds; a missing name, process, layer or opacity reads as "", 0, 0 and 1.0.
    static std::optional<NotchWindowInfo> fromWindowInfo(const QVariantMap& entry, double firstScreenTop);
};
