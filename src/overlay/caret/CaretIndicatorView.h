/*
 * Takes what the controller pushes in through setters and paints it as the caret indicator. The
 * widget's geometry is set from outside: a caller fills in the content, asks contentSize() and
 * then places the view. isTicking() reads the display ticker itself, so no separate running flag
 * has to be kept in step.
 */
#pragma once

#include "overlay/CaretIndicatorPhase.h"
#include "overlay/QVDisplayTicker.h"
#include "overlay/caret/CaretFontChoice.h"

#include <QDateTime>
#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

class UserDefaults;

// Four level bars and the phase label beside the caret, drawn on a transparent panel. Holds only
// what it shows; the controller sets it.
class CaretIndicatorView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaretIndicatorView)
public:
    // defaults: the store of the bar's colour the ink contrasts with (outlives the view).
    CaretIndicatorView(QWidget* parent, const UserDefaults& defaults, Clock& clock, Scheduler& scheduler);

    void setLineHeight(double lineHeight);
    void setFontChoice(const std::optional<CaretFontChoice>& choice);
    void setWords(std::optional<int> words);
    void setBarsOnly(bool barsOnly);
    // Only stores the value; no repaint or resize is requested here.
    void setPhase(CaretIndicatorPhase phase) { m_phase = phase; }
    void setStartedAt(const QDateTime& at) { m_startedAt = at; }
    // Whatever the callable captures by reference must stay alive as long as the view holds it.
    void setLevelProvider(std::function<float()> provider) { m_levelProvider = std::move(provider); }

    [[nodiscard]] double lineHeight() const { return m_lineHeight; }
    [[nodiscard]] CaretIndicatorPhase phase() const { return m_phase; }
    [[nodiscard]] std::optional<int> words() const { return m_words; }
    [[nodiscard]] bool barsOnly() const { return m_barsOnly; }
    [[nodiscard]] double level() const { return m_level; }
    [[nodiscard]] bool isTicking() const { return m_ticker.isRunning(); }

    // CaretScenes applies line height, phase, words and bars-only first, then sizes the view from
    // this result.
    [[nodiscard]] QSize contentSize();
    [[nodiscard]] QFont textFont();
    [[nodiscard]] QString labelText() const;

    void startTimer();
    void stopTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const UserDefaults& m_defaults;
    // Held by reference like the defaults, so the clock must outlive the view too.
    Clock& m_clock;
    double m_lineHeight = 22;
    std::optional<CaretFontChoice> m_fontChoice;
    std::optional<QFont> m_resolvedFont;
    std::function<float()> m_levelProvider;
    CaretIndicatorPhase m_phase = CaretIndicatorPhase::writing;
    QDateTime m_startedAt;
    std::optional<int> m_words;
    QVDisplayTicker m_ticker;
    double m_level = 0;
    bool m_barsOnly = false;
};
