#pragma once

#include "overlay/CaretIndicatorPhase.h"
#include "overlay/PillLook.h"
#include "platform/Clock.h"
#include "uikit/FrameTicker.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class UserDefaults;

// The pill shown for the length of a dictation: a live waveform of the microphone level, a still one
// while the text is produced, or the phase label when the caret indicator cannot sit at the caret.
// Redraws 60 times a second between start() and stop(); the level is smoothed once per drawn frame.
class PillOverlayView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PillOverlayView)
public:
    // rotation: 0, 90 (left edge) or -90 (right edge); the widget is then the pill stood up. defaults: the settings
    // its ink follows; it outlives the view, as the clock and the scheduler do.
    PillOverlayView(const UserDefaults& defaults, QSizeF pillSize, int rotation, Clock& clock, Scheduler& scheduler);

    void start();
    void stop();
    [[nodiscard]] bool isRunning() const { return m_ticker.isRunning(); }
    void setThinking(std::optional<CaretIndicatorPhase> phase, const QDateTime& start);
    void setThinkingWords(std::optional<int> words);
    void setLevelProvider(std::function<float()> provider) { m_levelProvider = std::move(provider); }
    void setBusy(bool busy);
    // The dictation failed: the pill shows a cross until a new dictation starts it again.
    void setFailed(bool failed);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] std::optional<CaretIndicatorPhase> thinkingPhase() const { return m_thinkingPhase; }
    [[nodiscard]] std::optional<int> thinkingWords() const { return m_thinkingWords; }
    [[nodiscard]] double smoothedLevel() const { return m_lvl; }
    [[nodiscard]] QSizeF pillSize() const { return m_pillSize; }
    [[nodiscard]] int rotation() const { return m_rotation; }
    // One frame: reads the level, smooths it and describes what to draw (what painting does).
    [[nodiscard]] PillLook::Render nextFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const UserDefaults& m_defaults;
    Clock& m_clock;
    QSizeF m_pillSize;
    int m_rotation;
    FrameTicker m_ticker;
    std::function<float()> m_levelProvider;
    QDateTime m_t0;
    double m_lvl = 0;
    bool m_busy = false;
    bool m_failed = false;
    std::optional<CaretIndicatorPhase> m_thinkingPhase;
    QDateTime m_thinkingStart;
    std::optional<int> m_thinkingWords;
};
