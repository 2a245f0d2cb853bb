#pragma once

#include <QtGlobal>

#include <chrono>

// The home page's animations as values: which curve each change moves along, and what the search
// pill looks like at each point of its opening. Pure: tests read them without a clock.
namespace HomeMotion {

struct Curve {
    enum class Kind { spring, easeOut, easeIn, easeInOut };
    Kind kind = Kind::easeInOut;
    double seconds = 0.35; // a spring's response, else the duration
    double damping = 1; // a spring's damping fraction

    // How far along the change is after t seconds: 0 at the start, 1 at rest (a spring overshoots).
    [[nodiscard]] double progress(double t) const;
    // When the change counts as finished: a spring once it stays within 0.1 % of its target.
    [[nodiscard]] std::chrono::milliseconds duration() const;
    bool operator==(const Curve&) const = default;
};

// Opening and closing the search (and its label's cross-fade).
inline constexpr Curve searchSpring { Curve::Kind::spring, 0.32, 0.72 };
// The row's action bar coming and going with the hover.
inline constexpr Curve actionBarFade { Curve::Kind::easeOut, 0.12 };
// A row turning into its correction editor and back.
inline constexpr Curve correctionEase { Curve::Kind::easeOut, 0.16 };
// The notice under a row: in quickly, out a little slower.
inline constexpr Curve noticeIn { Curve::Kind::easeOut, 0.2 };
inline constexpr Curve noticeOut { Curve::Kind::easeIn, 0.3 };
// Play and stop trading places on a row.
inline constexpr Curve playSpring { Curve::Kind::spring, 0.28, 0.7 };
// Blocks that come and go above the history: the team banner closing, the feedback card finishing.
inline constexpr Curve standard { Curve::Kind::easeInOut, 0.35 };

// The search pill at an opening fraction (0 closed, 1 open; a spring may pass 1 briefly).
struct SearchPillLook {
    int fieldWidth = 0;
    int closeWidth = 0;
    double controlsOpacity = 0; // the field and the close button
    int spacing = 0;
    int sidePadding = 6;
    double fillOpacity = 0; // of the surface colour behind the pill
    double searchLabelOpacity = 0; // "SEARCH"; "TODAY" takes the rest
    bool operator==(const SearchPillLook&) const = default;
};
[[nodiscard]] SearchPillLook searchPill(double open);

} // namespace HomeMotion
