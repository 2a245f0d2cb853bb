/*
 * Builds one screenshot scene for each look of the wings. A scene holds a name, a size and a
 * factory that makes a ScreenTop widget for a colour scheme; ScreenTop creates a real
 * NotchOverlayView and lets the scene's callback set its fields. No controller takes part and no
 * redraw is started, so the callback has to set the frame and state that an animation would
 * otherwise reach.
 */
#include "overlay/notch/NotchScenes.h"

#include "overlay/ListeningLevel.h"
#include "overlay/OverlayFonts.h"
#include "overlay/notch/NotchOverlayView.h"
#include "platform/Clock.h"

#include <QPainter>

#include <functional>

namespace {
constexpr double kWidth = 420, kHeight = 96, kNotch = 185, kNotchHeight = 32;

// A voice held at one level, so the pictures show a wave.
class SteadyLevel final : public ListeningLevel {
public:
    // Equals the lvl that ScreenTop sets, so the smoothing starts at the level it is fed.
    [[nodiscard]] float level() const override { return 0.6f; }
};

// The top edge of a screen in the scheme's colours with the wings hung from it.
class ScreenTop final : public QWidget {
public:
    // The order matters: common values first, then the look, which may override them, and the
    // geometry last because it needs the wingsFrame that the look sets.
    ScreenTop(ColorScheme scheme, const std::function<void(NotchOverlayView&)>& look, const UserDefaults& defaults,
        Scheduler& scheduler)
        : m_theme(scheme)
    {
        setFixedSize(int(kWidth), int(kHeight));
        auto* view = new NotchOverlayView(this, defaults, std::make_shared<SteadyLevel>(), Clock::system(), scheduler);
        view->notchWidth = kNotch;
        view->notchHeight = kNotchHeight;
        view->lvl = 0.6;
        // Places the wave about 0.4 s into its movement instead of at its start.
        view->t0 = QDateTime::currentDateTime().addMSecs(-400);
        look(*view);
        // The view fills a panel centred on the notch; its wings hang from the top.
        const QSizeF panel = view->wingsFrame.size();
        // Sizes are rounded up so that a fraction of a point is not cut off. Wings 281 wide start
        // at int((420 - 281) / 2) = 69.
        view->setGeometry(
            int((kWidth - panel.width()) / 2), 0, int(std::ceil(panel.width())), int(std::ceil(panel.height())));
    }

protected:
    // The view is a child widget, so Qt paints it after this background and on top of it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_theme.background());
        p.fillRect(QRectF(0, 0, kWidth, kNotchHeight), m_theme.surface());
    }

private:
    QVTheme m_theme;
};

// The factory owns its copy of look, since it runs after this function has returned, but holds
// defaults and scheduler by reference. Each call makes a new widget that nothing here deletes.
UIShots::Scene scene(const UserDefaults& defaults, Scheduler& scheduler, const QString& name,
    std::function<void(NotchOverlayView&)> look)
{
    return { name, kWidth, kHeight, [&defaults, &scheduler, look = std::move(look)](ColorScheme scheme) -> QWidget* {
                return new ScreenTop(scheme, look, defaults, scheduler);
            } };
}

void open(NotchOverlayView& v)
{
    // 96 more than the notch is 48 on either side, the view's default extras, for 281 in all. The
    // half-open scene adds 70, so 35 on either side.
    v.wingsFrame = QRectF(0, 0, kNotch + 96, kNotchHeight);
}
} // namespace

namespace NotchScenes {

QList<UIShots::Scene> scenes(const UserDefaults& defaults, Scheduler& scheduler)
{
    return {
        scene(defaults, scheduler, QStringLiteral("notch-listening"), [](NotchOverlayView& v) { open(v); }),
        scene(defaults, scheduler, QStringLiteral("notch-writing"),
            [](NotchOverlayView& v) {
                open(v);
                v.phase = NotchPhase::writing;
            }),
        scene(defaults, scheduler, QStringLiteral("notch-half-open"),
            [](NotchOverlayView& v) { v.wingsFrame = QRectF(0, 0, kNotch + 70, kNotchHeight); }),
        scene(defaults, scheduler, QStringLiteral("notch-check"),
            [](NotchOverlayView& v) {
                open(v);
                // Progress 1 is the finished mark; no animation runs here to bring it there.
                v.checkProgress = 1.0;
            }),
        scene(defaults, scheduler, QStringLiteral("notch-error"),
            [](NotchOverlayView& v) {
                open(v);
                v.errorProgress = 1.0;
            }),
        scene(defaults, scheduler, QStringLiteral("notch-text"),
            [](NotchOverlayView& v) {
                const QFont font = OverlayFonts::system(17, QFont::DemiBold);
                v.greeting = NotchText { QStringLiteral("Choose your language 🌍"), font, Qt::white };
                const QSizeF size = v.greeting->size();
                // Width is the larger of the open wings and the text plus 48, and height adds the
                // notch and 20 to the text. A 300x20.4 text gives 348 by 21 + 32 + 20 = 73, which
                // has to fit in kHeight.
                v.wingsFrame = QRectF(
                    0, 0, std::max(kNotch + 96, size.width() + 48), std::ceil(size.height()) + kNotchHeight + 20);
            }),
        scene(defaults, scheduler, QStringLiteral("notch-text-wave"),
            [](NotchOverlayView& v) {
                const QFont font = OverlayFonts::system(15);
                v.greeting = NotchText { QStringLiteral("Step 2 of 4"), font, Qt::white };
                // Without this a greeting is painted alone, with neither wave nor logo.
                v.waveInCard = true;
                v.wingsFrame = QRectF(0, 0, kNotch + 96, std::ceil(v.greeting->size().height()) + kNotchHeight + 20);
            }),
        scene(defaults, scheduler, QStringLiteral("notch-alert-question"),
            [](NotchOverlayView& v) {
                open(v);
                v.agentAlert = NotchAlert::question;
                // Set by hand because no controller reads the motion setting here; alertTime stays
                // 0 as well.
                v.alertReduceMotion = true;
            }),
        scene(defaults, scheduler, QStringLiteral("notch-alert-permission"),
            [](NotchOverlayView& v) {
                open(v);
                v.agentAlert = NotchAlert::permission;
                v.alertReduceMotion = true;
            }),
        scene(defaults, scheduler, QStringLiteral("notch-alert-done"),
            [](NotchOverlayView& v) {
                open(v);
                v.agentAlert = NotchAlert::done;
                v.alertReduceMotion = true;
            }),
        scene(defaults, scheduler, QStringLiteral("notch-hover"),
            [](NotchOverlayView& v) {
                v.hovering = true;
                // The two extras add up to the 23 by which the frame below is wider than the
                // notch, so change them together.
                v.extraLeft = v.extraRight = 11.5;
                v.wingsFrame = QRectF(0, 0, kNotch + 23, kNotchHeight + 8);
            }),
    };
}

int render(const QString& directory, const UserDefaults& defaults, Scheduler& scheduler)
{
    return UIShots::renderScenes(scenes(defaults, scheduler), directory);
}

} // namespace NotchScenes
