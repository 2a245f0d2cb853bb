/*
 * Drives the caret indicator, and the views that stand in for it, through a fixed series of named
 * checks gathered in one tally. The model comes first, as plain data; then one shared indicator is
 * shown at a made-up caret, switched to writing and hidden, and after that given a placement
 * without a caret. A recorder connected to its fall-back signal keeps the last announcement, which
 * both indicator groups read after clearing it. The views come last, drawn into bitmaps. The order
 * counts, since the fall-back checks take over the indicator as the panel checks left it, hidden.
 */
#include "devmodes/CaretIndicatorSelfTest.h"

#include "devmodes/CheckTally.h"
#include "devmodes/ModeSupport.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/PillOverlayView.h"
#include "overlay/RestingMorphView.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"
#include "overlay/caret/CaretFontResolver.h"
#include "overlay/caret/CaretIndicator.h"
#include "overlay/caret/CaretIndicatorModel.h"
#include "overlay/caret/CaretIndicatorView.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QApplication>
#include <QFontInfo>
#include <QPixmap>
#include <QWindow>

#include <memory>

namespace CaretIndicatorSelfTest {

namespace {

// What the indicator last told the pill: never called, no fall-back, or a phase.
struct FallbackRecorder {
    // Tells a signal that carried no phase from no signal at all, since phase is empty in both
    // cases.
    bool called = false;
    std::optional<CaretIndicatorPhase> phase;
    void reset() { *this = {}; }
    [[nodiscard]] bool holdsNone() const { return called && !phase; }
};

NonActivatingPanel* firstPanel()
{
    // The list has no promised order, so this finds the indicator's panel reliably only while no
    // other panel of this type exists in the process.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<NonActivatingPanel*>(widget))
            return panel;
    return nullptr;
}

bool panelGone(const CaretIndicator& indicator)
{
    // A panel never built and one built but hidden count the same: what matters is that nothing
    // shows.
    return !indicator.panel() || !indicator.panel()->isVisible();
}

// A view drawn into a bitmap of its bounds.
bool drawsSomething(QWidget& view)
{
    return view.grab().width() > 0;
}

// The caret the panel checks use: a thin caret at the centre of the first screen's visible frame.
QRectF centreCaret()
{
    const QList<QVScreenBox> boxes = ScreenSpace::screenBoxes();
    // Without a screen, a frame of 1440 × 900 stands in, which puts the caret at (720, 450) with
    // its right edge at 721.
    const QRectF visible = boxes.isEmpty() ? QRectF(0, 0, 1440, 900) : boxes.first().visibleFrame;
    return QRectF(visible.center().x(), visible.center().y(), 1, 20);
}

void modelChecks(CheckTally& tally)
{
    const QDateTime t = QDateTime::currentDateTime();
    const QRectF rect(500, 400, 1, 20);
    CaretIndicatorModel model;
    tally.check(QStringLiteral("apre-al-cursore"), model.update(CaretIndicatorPhase::listening, rect, t) == rect);
    tally.check(QStringLiteral("fase-ascolto"), model.phase == CaretIndicatorPhase::listening);
    model.phase = CaretIndicatorPhase::writing;
    // Only the phase was assigned since the opening, so the start time must still be t: the
    // elapsed time runs on from listening into writing.
    tally.check(QStringLiteral("cronometro-non-riparte"), model.startedAt == t);
    tally.check(QStringLiteral("fase-scrivo"), model.phase == CaretIndicatorPhase::writing);
    // 65 seconds are one minute and five seconds, with the seconds padded to two digits; below a
    // minute there is neither a minutes part nor padding.
    tally.check(
        QStringLiteral("secondi-formato"), elapsedLabel(65) == QLatin1String("1m 05s") && elapsedLabel(1) == "1s");
    model = {};
    tally.check(QStringLiteral("chiude"), !model.phase && !model.startedAt && !model.caret);
    CaretIndicatorModel fallback;
    // A missing rectangle must not stop the model: phase and start time are still set and only the
    // caret stays empty.
    fallback.update(CaretIndicatorPhase::writing, std::nullopt, t);
    tally.check(QStringLiteral("ripiego-senza-rettangolo"),
        fallback.phase == CaretIndicatorPhase::writing && fallback.startedAt && !fallback.caret);
    // A default QRectF has no width and no height. The model has to refuse it like a missing one,
    // or the indicator would be placed at the origin.
    CaretIndicatorModel degenerate;
    tally.check(QStringLiteral("ripiego-su-rettangolo-degenere"),
        !degenerate.update(CaretIndicatorPhase::writing, QRectF(), t).has_value());
}

void panelChecks(CheckTally& tally, CaretIndicator& indicator, FallbackRecorder& recorder)
{
    const QRectF caret = centreCaret();
    CaretPlacement placement;
    placement.rect = caret;
    placement.lineHeight = caret.height();
    placement.strategy = CaretStrategy::axBounds;
    // Cleared first, so the recorder can hold only what this update announces. The check needs a
    // signal that carries no phase; silence would fail it.
    recorder.reset();
    indicator.update(CaretIndicatorPhase::listening, placement);
    // A panel drawn into memory only (no window system) is on no screen.
    tally.check(QStringLiteral("pannello-a-schermo"),
        indicator.panel() && indicator.panel()->isVisible() && DevModes::noScreenReason().isEmpty(),
        DevModes::noScreenReason());
    tally.check(QStringLiteral("pannello-senza-ripiego"), recorder.holdsNone());

    // The window manager answers the mapping in its own time: a panel that would take the focus has
    // taken it by then.
    DevModes::pumpFor(0.3);
    if (NonActivatingPanel* panel = firstPanel()) {
        // On a busy machine the window manager may place the mapped panel well after that: its frame is read
        // once the panel is on the screen and where it was put (or after a patient wait, when it never gets there).
        const auto frameOf = [panel] { return ScreenSpace::current().fromQt(QRectF(panel->frameGeometry())); };
        DevModes::waitUntil(
            [&] {
                // Both sides are in the same screen space, as frameOf converts the Qt frame. The
                // wait's result is not used: if it runs out, the position checks below judge the
                // frame as it then is.
                return panel->windowHandle() && panel->windowHandle()->isExposed()
                    && frameOf().left() >= caret.right();
            },
            30);
        const Qt::WindowFlags flags = panel->windowFlags();
        // The flag refuses focus offered by the window system, while the attribute keeps the act
        // of showing from activating the window; the check wants both.
        tally.check(QStringLiteral("pannello-non-attivante"),
            flags.testFlag(Qt::WindowDoesNotAcceptFocus) && panel->testAttribute(Qt::WA_ShowWithoutActivating));
        // Shown and raised, it still is not the window with the keyboard focus.
        tally.check(QStringLiteral("pannello-non-diventa-chiave"),
            QApplication::activeWindow() != panel
                && (!panel->windowHandle() || QGuiApplication::focusWindow() != panel->windowHandle()));
        // With this flag the mouse events go to whatever lies beneath the panel.
        tally.check(QStringLiteral("pannello-non-mangia-i-click"), flags.testFlag(Qt::WindowTransparentForInput));
        const QRectF frame = frameOf();
        // One screen is enough, and the frame need only overlap its visible part; full containment
        // is not tested.
        bool inside = false;
        for (const QVScreenBox& box : ScreenSpace::screenBoxes())
            inside = inside || frame.intersects(box.visibleFrame);
        tally.check(QStringLiteral("pannello-dentro-lo-schermo"), inside);
        tally.check(QStringLiteral("pannello-a-destra-del-cursore"), frame.left() >= caret.right(),
            QStringLiteral("pannello da x=%1, cursore fino a x=%2").arg(frame.left()).arg(caret.right()));
        tally.check(QStringLiteral("app-non-attivata"), QGuiApplication::applicationState() != Qt::ApplicationActive);
    } else {
        tally.check(QStringLiteral("pannello-costruito"), false);
    }

    bool updated = false;
    // Without a phase there is nothing to switch, so the step is skipped and the check fails
    // through the false value above.
    if (indicator.model().phase) {
        indicator.enterWriting();
        updated = indicator.model().phase == CaretIndicatorPhase::writing && indicator.isShown();
    }
    tally.check(QStringLiteral("aggiorna-fase"), updated);
    // Hiding has to clear the model's phase as well as the panel, since the next checks start from
    // this state.
    indicator.hide();
    tally.check(QStringLiteral("pannello-via"), panelGone(indicator) && !indicator.model().phase);
}

void fallbackChecks(CheckTally& tally, CaretIndicator& indicator, FallbackRecorder& recorder)
{
    recorder.reset();
    // This placement has no caret, so the indicator must hand the phase over through its signal
    // and show no panel.
    indicator.update(CaretIndicatorPhase::listening, CaretPlacement::pill());
    tally.check(
        QStringLiteral("ripiego-notificato"), recorder.called && recorder.phase == CaretIndicatorPhase::listening);
    tally.check(QStringLiteral("ripiego-niente-pannello"), panelGone(indicator));
    // After this reset called is false, so the next check passes only if hide itself sends a
    // signal with an empty phase.
    recorder.reset();
    indicator.hide();
    tally.check(QStringLiteral("ripiego-spento-alla-chiusura"), recorder.holdsNone());
}

void viewChecks(CheckTally& tally, const UserDefaults& defaults, Scheduler& scheduler)
{
    const QDateTime now = QDateTime::currentDateTime();
    PillOverlayView pill(defaults, QSizeF(220, 56), 0, Clock::system(), scheduler);
    pill.resize(220, 56);
    pill.setThinking(CaretIndicatorPhase::writing, now);
    tally.check(QStringLiteral("pillola-accetta-il-ripiego"), pill.thinkingPhase() == CaretIndicatorPhase::writing);
    tally.check(QStringLiteral("pillola-disegna-il-ripiego"), drawsSomething(pill));
    // An empty phase is the way back to the normal pill; the time passed with it is not checked.
    pill.setThinking(std::nullopt, now);
    tally.check(QStringLiteral("pillola-torna-normale"), !pill.thinkingPhase());

    CaretIndicatorView view(nullptr, defaults, Clock::system(), scheduler);
    view.resize(200, 22);
    view.setLineHeight(18);
    view.setFontChoice(std::nullopt);
    view.setPhase(CaretIndicatorPhase::listening);
    const int withLabel = view.contentSize().width();
    view.setBarsOnly(true);
    const int barsOnly = view.contentSize().width();
    // The same view is measured with and without its label, and the bars must take less than half
    // the full width. For example, 40 against 100 passes because 80 < 100, while 60 against 100
    // fails because 120 is not.
    tally.check(QStringLiteral("solo-barre-si-stringe"), barsOnly * 2 < withLabel,
        QStringLiteral("%1 contro %2").arg(barsOnly).arg(withLabel));
    tally.check(QStringLiteral("solo-barre-disegna"), drawsSomething(view));

    // The brand word without a resolved font: the 14 px semibold serif, never a monospaced face.
    const QFont word = CaretFontResolver::makeIndicatorFont(std::nullopt, 14 / 10.5);
    // The scale 14 / 10.5, about 1.333, must give 14 pixels. QFontInfo names the family the system
    // really picked, which can differ from the one asked for.
    tally.check(QStringLiteral("parola-serif-non-monospace"),
        word.pixelSize() == 14 && !QFontInfo(word).family().toLower().contains(QLatin1String("mono")),
        QFontInfo(word).family());

    RestingMorphView resting(defaults, Clock::system(), scheduler);
    resting.resize(220, 56);
    resting.setDictationProgress(1);
    resting.setProgress(1);
    resting.setThinking(CaretIndicatorPhase::writing, now);
    tally.check(QStringLiteral("riposo-accetta-il-ripiego"), resting.thinkingPhase() == CaretIndicatorPhase::writing);
    tally.check(QStringLiteral("riposo-disegna-il-ripiego"), drawsSomething(resting));
    resting.setThinking(std::nullopt, now);
    tally.check(QStringLiteral("riposo-torna-normale"), !resting.thinkingPhase());
}

} // namespace

void run(const UserDefaults& defaults, Scheduler& scheduler)
{
    qv::log(QStringLiteral("SELFTEST caret: avvio"));
    static CheckTally tally(QStringLiteral("caret"));
    modelChecks(tally);
    // Held until the exit, as the dictation path holds its indicator.
    static auto recorder = std::make_shared<FallbackRecorder>();
    static CaretIndicator indicator(defaults, Clock::system(), scheduler);
    // A constant level replaces live sound, so the checks need no audio input.
    indicator.setLevelProvider([] { return 0.5f; });
    // The lambda can use recorder without capturing it because it is static; a local one would
    // have to be captured to outlive this function.
    QObject::connect(&indicator, &CaretIndicator::fellBack, [](std::optional<CaretIndicatorPhase> phase, const QDateTime&) {
        recorder->called = true;
        recorder->phase = phase;
    });
    panelChecks(tally, indicator, *recorder);
    fallbackChecks(tally, indicator, *recorder);
    viewChecks(tally, defaults, scheduler);
    tally.finish();
}

} // namespace CaretIndicatorSelfTest
