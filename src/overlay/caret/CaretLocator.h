#pragma once

#include "overlay/QVScreenBox.h"
#include "overlay/caret/CaretPlacement.h"
#include "platform/CaretAccess.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <set>

class CaretFontResolver;

// Finds the text caret of the focused application through the accessibility layer: a terminal's
// prompt cell, the bounds of the caret, a caret synthesised in the focused field, or none (the
// indicator then uses the pill). Stateless but for the applications already asked for their full
// tree. Main thread only.
namespace CaretLocator {

struct CaretDiagnosis {
    CaretPlacement placement;
    std::optional<QRectF> field; // screen coordinates
    std::optional<QRectF> window;
    QString app = QStringLiteral("?");
    std::optional<QString> bundle;
    int cost = 0; // ms
    std::optional<QRectF> terminal;
    std::optional<QRectF> ax;

    // Whether the caret's centre lies in the field (else the window), grown by 1 pt; none for the pill.
    [[nodiscard]] std::optional<bool> caretInsideContainer() const;
};

struct TextStats {
    bool hasText = false;
    int lineCount = 1;
    bool operator==(const TextStats&) const = default;
};

// What was read of the focused element, in accessibility coordinates.
struct Readings {
    std::optional<QRectF> fieldFrame;
    std::optional<QRectF> windowFrame;
    std::optional<QRectF> terminalRect;
    std::optional<QRectF> caretBounds;
    std::optional<QRectF> previousBounds;
    TextStats stats;
};

// The screens as the locator needs them: the top edge of the primary screen (for the flip) and the
// screens, whose visible area's right edge nearest the caret bounds the placement (none without screens).
struct Screens {
    double primaryTop = 0;
    QList<QVScreenBox> boxes;
};

// The application's screens, read afresh.
[[nodiscard]] Screens currentScreens();

struct Placed {
    CaretPlacement placement;
    std::optional<QRectF> field, window, terminal, ax;
};

inline constexpr double kReserveWidth = 96;

// The placement from the readings (no font yet).
[[nodiscard]] Placed place(const Readings& readings, double reserve, const Screens& screens);

[[nodiscard]] TextStats textStats(const CaretAccess::Value& value, std::optional<int> characterCount);
[[nodiscard]] std::optional<QRectF> plausibleAncestorFrame(CaretAccess::Element& element, int depth);
[[nodiscard]] QString caretLogLine(const CaretPlacement& placement, const QString& app, qint64 ms);

struct Context {
    CaretAccess& access;
    Screens screens;
    CaretFontResolver& fonts;
    QDateTime now;
    // The applications already asked for their full tree; none: the process-wide set.
    std::set<qint64>* askedForTree = nullptr;
};

// Blocks the caller while an application builds its tree after being asked; none goes on at once.
using Wait = std::function<void(std::chrono::milliseconds)>;

// Never fails: whatever cannot be read is absent, and at worst the placement is the pill. A
// password field is never read: it gives the pill.
[[nodiscard]] CaretDiagnosis locateCaret(const Context& context, const Wait& wait, double reserve = kReserveWidth);

// Asks a browser-based application once per run for its full tree; true when it was asked now.
bool enableEnhancedAccessibility(CaretAccess& access, qint64 pid, const QString& name, std::set<qint64>& asked);

} // namespace CaretLocator
