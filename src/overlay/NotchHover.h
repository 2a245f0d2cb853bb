#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

// The notch hover: resting the pointer on the notch opens compact wings, the pointer over open wings
// grows them a little (the boost), leaving folds the hover wings away. Pure: the wings' state and the
// pointer in, what to do out. y-up screen space.
namespace NotchHover {

// The wings under the pointer: the screen's notch, its compact panel, and the wings' state.
struct Wings {
    QRectF notch;
    QRectF compactPanel;
    std::optional<QRectF> expandedFrame;
    bool open = false;
    bool hovering = false; // open for the hover itself
};

// One tick of the poll.
struct Step {
    std::optional<bool> boost; // none: leave the boost as it is
    bool expand = false; // open the hover wings
    bool endHoverExpand = false;
    bool keepPolling = false;
    bool operator==(const Step&) const = default;
};

inline constexpr double pollZone = 90; // the poll runs while the pointer is this near
inline constexpr double boostZone = 26;
inline constexpr double expandZone = 8;

// A pointer move: whether the poll should start.
[[nodiscard]] bool startsPoll(const Wings& wings, QPointF pointer);
// allowed: the hover may open the wings now (idle, no agent card, no onboarding driving the home).
[[nodiscard]] Step tick(const Wings& wings, QPointF pointer, bool allowed);

} // namespace NotchHover
