#pragma once

#include "overlay/notch/NotchWindowInfo.h"

#include <QDateTime>
#include <QRectF>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Whether another application's window occupies the band around the notch, and how far down it
// reaches, so the agent card hangs below it instead of attaching to the notch. Answers are cached
// 0.4 s; a client showing its card holds the answer still. Main thread only.
class NotchOccupancy final {
public:
    struct Answer {
        bool busy = false;
        std::optional<double> bottom; // y of the occupying window's bottom edge
        bool operator==(const Answer&) const = default;
    };
    struct Band {
        QRectF notch;
        QRectF screen;
    };

    // Replaceable by whoever owns an instance.
    std::function<std::vector<NotchWindowInfo>()> windowsProvider;
    std::function<std::optional<Band>()> geometryProvider;
    qint32 ownPID = 0;
    std::function<QDateTime()> now;
    std::function<bool()> enabled;

    // The band is the notch of the screen the wings would choose. The window list is empty by
    // default: Linux desktops put nothing of other applications in a notch band.
    NotchOccupancy();
    static NotchOccupancy& shared();

    [[nodiscard]] Answer occupancy();
    [[nodiscard]] Answer evaluate();
    // The screens changed: the next question scans afresh.
    void forgetCachedAnswer() { m_cachedAt.reset(); }
    void takeHold();
    void releaseHold();

    [[nodiscard]] static std::optional<NotchWindowInfo> blockingWindow(
        const std::vector<NotchWindowInfo>& windows, qint32 ownPID, const QRectF& notch, const QRectF& screen);

    static constexpr qint64 kCacheMs = 400;

private:
    bool m_cachedBusy = false;
    std::optional<double> m_cachedBottom;
    std::optional<QDateTime> m_cachedAt;
    int m_holds = 0;
    bool m_heldBusy = false;
    std::optional<double> m_heldBottom;
    std::optional<bool> m_lastLogged;
};
