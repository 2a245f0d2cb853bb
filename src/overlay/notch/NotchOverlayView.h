#pragma once

#include "overlay/notch/NotchAlert.h"
#include "overlay/NotchText.h"
#include "overlay/QVDisplayTicker.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class ListeningLevel;
class QPainter;
class UserDefaults;

// The listening waveform or the writing pulse.
enum class NotchPhase { listening, writing };

// The black wings around the notch and what shows in them: waveform, pulse, check, cross, logo,
// alert dot, text. It fills its panel; the wings occupy `wingsFrame` (y upward, in the panel's
// points), which the controller animates. Holds display state only.
class NotchOverlayView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotchOverlayView)
public:
    // level: the microphone's while the wings listen; none draws a flat wave (logged once).
    // defaults: the store of the bar's colour the ink contrasts with (outlives the view).
    NotchOverlayView(QWidget* parent, const UserDefaults& defaults, std::shared_ptr<const ListeningLevel> level,
        Clock& clock, Scheduler& scheduler);
    QRectF wingsFrame;
    double notchWidth = 0;
    double notchHeight = 32;
    double extraLeft = 48;
    double extraRight = 48;
    NotchPhase phase = NotchPhase::listening;
    std::optional<NotchText> greeting;
    std::optional<double> checkProgress;
    double checkScale = 1;
    std::optional<double> errorProgress;
    double errorScale = 1;
    bool hovering = false;
    std::optional<NotchAlert> agentAlert;
    double alertTime = 0;
    bool alertReduceMotion = false;
    bool waveInCard = false;
    double lvl = 0;
    QDateTime t0;
    // The logo drawn in the left wing; a null image draws none.
    QImage logo;

    // Restarts the waveform's clock, the level and the redraw at every frame.
    void startRedraw();
    void stopRedraw();
    [[nodiscard]] bool isRedrawing() const { return m_redraw.isRunning(); }
    [[nodiscard]] std::optional<double> logoAspect() const;

    static void drawCheckMark(QPainter& painter, const QRectF& rect, double progress, double scale);
    static void drawErrorCross(QPainter& painter, const QRectF& rect, double progress, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawWaveBars(QPainter& painter, const QColor& ink, const QRectF& rect, double opacity) const;
    void drawLogo(QPainter& painter, const QColor& ink, const QRectF& rect, double opacity) const;

    const UserDefaults& m_defaults;
    std::shared_ptr<const ListeningLevel> m_level;
    Clock& m_clock;
    QVDisplayTicker m_redraw;
};
