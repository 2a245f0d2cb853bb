#pragma once

#include "core/SlotInventory.h"
#include "overlay/notch/NotchBandReader.h"

#include <QDateTime>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

// Whether another application's window occupies the band around the notch, and how far down it
// reaches, so the agent card hangs below it instead of attaching to the notch. Answers are cached
// 0.4 s; a client showing its card holds the answer still. It reads the desktop through the reader the program's
// start gives it (until then a Null one: the band counts as free). Main thread only.
class NotchOccupancy final {
public:
    struct Answer {
        bool busy = false;
        std::optional<double> bottom; // y of the occupying window's bottom edge
        bool operator==(const Answer&) const = default;
    };

    // ownPID: this process, whose own windows never occupy the band.
    explicit NotchOccupancy(std::shared_ptr<NotchBandReader> reader = nullptr, qint32 ownPID = currentPID());
    static NotchOccupancy& shared();

    // What the occupancy reads from now on (none: the Null reader); the cached answer is forgotten.
    void setReader(std::shared_ptr<NotchBandReader> reader);
    [[nodiscard]] const std::shared_ptr<NotchBandReader>& reader() const { return m_reader; }
    // The reader, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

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
    [[nodiscard]] static qint32 currentPID();

    std::shared_ptr<NotchBandReader> m_reader;
    qint32 m_ownPID = 0;
    bool m_cachedBusy = false;
    std::optional<double> m_cachedBottom;
    std::optional<QDateTime> m_cachedAt;
    int m_holds = 0;
    bool m_heldBusy = false;
    std::optional<double> m_heldBottom;
    std::optional<bool> m_lastLogged;
};
