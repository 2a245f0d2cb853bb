/*
 * Turns the focused element's accessibility data into a caret placement. locateCaret() gathers
 * frames, bounds and text statistics into Readings, place() flips them to y-up screen coordinates
 * and picks the first usable source, and the font is resolved last, only when the result is not
 * the pill. place() and textStats() work on plain values without touching the accessibility layer,
 * so they can be run on made-up readings. The state kept between calls is the set of process ids
 * already asked for their full tree, unless the context brings its own.
 */
#include "overlay/caret/CaretLocator.h"

#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"
#include "overlay/caret/CaretApps.h"
#include "overlay/caret/CaretFontResolver.h"
#include "overlay/caret/CaretRects.h"
#include "overlay/caret/TerminalPromptCaret.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QElapsedTimer>

#include <cmath>
#include <limits>
#include <set>

namespace CaretLocator {

namespace {
// Built on first use and kept for the life of the process, without a lock, so calls must stay on
// one thread.
std::set<qint64>& enhancedPIDs()
{
    static std::set<qint64> pids;
    return pids;
}

// The optional must hold a value; place() tests each one before calling.
QPointF centre(const std::optional<QRectF>& rect)
{
    return rect->center();
}
} // namespace

// The first plausible container decides: when the field is plausible and the caret lies outside
// it, the window is not consulted.
std::optional<bool> CaretDiagnosis::caretInsideContainer() const
{
    if (placement.strategy == CaretStrategy::pill)
        return std::nullopt;
    for (const auto& container : { field, window }) {
        if (!CaretRects::isPlausibleAXRect(container))
            continue;
        return container->adjusted(-1, -1, 1, 1).contains(placement.rect.center());
    }
    return std::nullopt;
}

Screens currentScreens()
{
    // Accessibility rectangles share Qt's global coordinates; the y-up space puts the top edge of the
    // main screen at its bottom-left origin's Qt y.
    Screens screens;
    screens.primaryTop = ScreenSpace::current().fromQt(QPointF(0, 0)).y();
    screens.boxes = ScreenSpace::screenBoxes();
    return screens;
}

// A failed read counts as an empty single line. Text of only whitespace also gives hasText false
// and one line, while "a\nb" gives two. When the value is absent or not text, the character count
// alone decides whether there is text.
TextStats textStats(const CaretAccess::Value& value, std::optional<int> characterCount)
{
    using Kind = CaretAccess::Value::Kind;
    switch (value.kind) {
    case Kind::Failed:
        return {};
    case Kind::Text: {
        TextStats stats;
        stats.hasText = !Text::trimWhitespace(value.text).isEmpty();
        if (stats.hasText)
            stats.lineCount = std::max(int(value.text.count(QLatin1Char('\n'))) + 1, 1);
        return stats;
    }
    case Kind::Absent:
    case Kind::NotText:
        break;
    }
    return TextStats { characterCount && *characterCount > 0, 1 };
}

// Tries the element itself and then up to depth ancestors, nearest first, so depth 4 examines at
// most five frames.
std::optional<QRectF> plausibleAncestorFrame(CaretAccess::Element& element, int depth)
{
    if (auto frame = element.frame(); CaretRects::isPlausibleAXRect(frame))
        return frame;
    std::unique_ptr<CaretAccess::Element> current = element.parent();
    for (int i = 0; i < depth && current; ++i) {
        if (auto frame = current->frame(); CaretRects::isPlausibleAXRect(frame))
            return frame;
        current = current->parent();
    }
    return std::nullopt;
}

Placed place(const Readings& readings, double reserve, const Screens& screens)
{
    Placed placed;
    const double top = screens.primaryTop;
    placed.field = CaretRects::flipContainerRect(readings.fieldFrame, top);
    placed.window = CaretRects::flipContainerRect(readings.windowFrame, top);
    placed.terminal = CaretRects::flipCaretRect(readings.terminalRect, top);
    // The two bounds are combined before the flip because the comparison of lines in
    // combineCaretBounds() expects y to grow downward.
    placed.ax
        = CaretRects::flipCaretRect(CaretRects::combineCaretBounds(readings.caretBounds, readings.previousBounds), top);

    // Stays at the maximum when there are no screens, so only a container can then limit the room
    // for the label.
    double screenRight = std::numeric_limits<double>::max();
    {
        // The probe point only selects the screen whose right edge counts; it does not affect
        // which strategy wins.
        const QPointF probe = placed.ax ? centre(placed.ax)
            : placed.terminal           ? centre(placed.terminal)
            : placed.field              ? centre(placed.field)
                                        : QPointF(0, 0);
        if (const auto box = nearestScreenBox(screens.boxes, probe))
            screenRight = box->visibleFrame.x() + box->visibleFrame.width();
    }
    // The field is preferred over the window, both for clamping and for the right-hand limit.
    std::optional<QRectF> container;
    if (CaretRects::isPlausibleAXRect(placed.field))
        container = placed.field;
    else if (CaretRects::isPlausibleAXRect(placed.window))
        container = placed.window;

    CaretPlacement placement;
    if (CaretRects::passesCaretTest(placed.terminal) || CaretRects::passesCaretTest(placed.ax)) {
        const bool terminal = CaretRects::passesCaretTest(placed.terminal);
        placement.strategy = terminal ? CaretStrategy::terminalCell : CaretStrategy::axBounds;
        placement.rect = terminal ? *placed.terminal : *placed.ax;
        if (container) {
            const QRectF clamped = CaretRects::clampRect(placement.rect, *container);
            // Also true when only the height was shrunk to fit the container.
            placement.clamped = clamped != placement.rect;
            placement.rect = clamped;
        }
    } else if (CaretRects::isFieldFrameUsable(placed.field)) {
        placement.strategy = CaretStrategy::fieldFrame;
        placement.rect = CaretRects::fieldCaret(*placed.field, readings.stats.hasText, readings.stats.lineCount);
    } else {
        // The flipped rectangles stay in the result, so the diagnosis can still show what was read
        // when the pill is chosen.
        placed.placement = CaretPlacement::pill();
        return placed;
    }
    if (!CaretRects::passesCaretTest(placement.rect)) {
        placed.placement = CaretPlacement::pill();
        return placed;
    }
    const double available = container ? std::min(container->x() + container->width(), screenRight) : screenRight;
    // The label needs the caret's right edge, a gap of 2 and the reserve. With a caret at x 500,
    // width 1 and reserve 96 that is 599: a limit of 590 gives bars only, one of 599 or more keeps
    // the label.
    placement.barsOnly = available < placement.rect.x() + placement.rect.width() + 2 + reserve;
    placement.lineHeight = std::max(placement.rect.height(), 12.0);
    placed.placement = placement;
    return placed;
}

QString caretLogLine(const CaretPlacement& placement, const QString& app, qint64 ms)
{
    // All strings go into one arg() call, which substitutes in a single pass, so a percent sign
    // and digit in the application's name is not taken for a placeholder.
    return QStringLiteral("caret: %1 %2 x=%3 y=%4 w=%5 h=%6%7%8 — %9 ms")
        .arg(rawValue(placement.strategy), app, QString::asprintf("%.0f", placement.rect.x()),
            QString::asprintf("%.0f", placement.rect.y()), QString::asprintf("%.0f", placement.rect.width()),
            QString::asprintf("%.0f", placement.rect.height()),
            placement.barsOnly ? QStringLiteral(" soloBarre") : QString(),
            placement.clamped ? QStringLiteral(" clampato") : QString(), QString::number(ms));
}

bool enableEnhancedAccessibility(CaretAccess& access, qint64 pid, const QString& name, std::set<qint64>& asked)
{
    // The id is recorded before the request, so an application that refuses is not asked again on
    // every lookup.
    if (!asked.insert(pid).second)
        return false;
    QElapsedTimer timer;
    timer.start();
    const auto codes = access.enableFullTree(pid);
    if (!codes) {
        qv::log(QStringLiteral("caret: albero AX non richiedibile su %1 — %2 ms").arg(name).arg(timer.elapsed()));
        return false;
    }
    qv::log(QStringLiteral("caret: albero AX acceso su %1 — enhanced=%2 manual=%3 — %4 ms")
                .arg(name)
                .arg(codes->first)
                .arg(codes->second)
                .arg(timer.elapsed()));
    return true;
}

CaretDiagnosis locateCaret(const Context& context, const Wait& wait, double reserve)
{
    QElapsedTimer timer;
    timer.start();
    CaretDiagnosis diagnosis;
    // The tree is requested before the focused element is read, so that the element can come from
    // the fuller tree. The wait happens only when the request was made just now; later lookups go
    // straight on.
    const auto app = context.access.frontmostApplication();
    if (app) {
        if (!app->name.isEmpty())
            diagnosis.app = app->name;
        diagnosis.bundle = app->appId;
        if (CaretApps::isChromiumOrElectronApp(app->appId)
            && enableEnhancedAccessibility(
                context.access, app->pid, diagnosis.app, context.askedForTree ? *context.askedForTree : enhancedPIDs())
            && wait)
            wait(std::chrono::milliseconds(140));
    }
    auto element = context.access.focusedElement();
    if (!element || element->isPassword()) {
        qv::log(
            QStringLiteral("caret: S4 %1 — %2 — %3 ms")
                .arg(diagnosis.app,
                    element ? QStringLiteral("campo password, non letto") : QStringLiteral("nessun elemento a fuoco"))
                .arg(timer.elapsed()));
        // The placement is still its default here, which is the pill.
        diagnosis.cost = int(timer.elapsed());
        return diagnosis;
    }
    Readings readings;
    readings.fieldFrame = plausibleAncestorFrame(*element, 4);
    readings.stats = textStats(element->value(), element->characterCount());
    // A missing or negative location becomes 0, the start of the text.
    const int caretIndex = std::max(element->selectedLocation().value_or(0), 0);
    if (CaretApps::isIn(CaretApps::terminals(), diagnosis.bundle))
        readings.terminalRect = TerminalPromptCaret::terminalCellRect(*element);
    readings.caretBounds = element->boundsForRange(caretIndex, 0);
    // At index 0 there is no previous character to measure, and asking would pass a negative
    // position.
    if (caretIndex >= 1)
        readings.previousBounds = element->boundsForRange(caretIndex - 1, 1);
    readings.windowFrame = element->windowFrame();

    Placed placed = place(readings, reserve, context.screens);
    if (placed.placement.strategy != CaretStrategy::pill) {
        // The window title is read only for browsers; elsewhere the font resolver gets none.
        const std::optional<QString> title
            = CaretApps::isIn(CaretApps::browsers(), diagnosis.bundle) ? element->windowTitle() : std::nullopt;
        placed.placement.font = context.fonts.resolve(element.get(), caretIndex, diagnosis.bundle, title, context.now);
    }
    qv::log(caretLogLine(placed.placement, diagnosis.app, timer.elapsed()));
    diagnosis.placement = placed.placement;
    diagnosis.field = placed.field;
    diagnosis.window = placed.window;
    diagnosis.terminal = placed.terminal;
    diagnosis.ax = placed.ax;
    diagnosis.cost = int(timer.elapsed());
    return diagnosis;
}

} // namespace CaretLocator
