#pragma once

#include "platform/Clock.h"
#include "uikit/ShowcaseTime.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <optional>

// A small self-running picture of context-aware cleanup: a row of target-application chips above
// a card with a raw dictated line over the text typed into that application. Every 2.8 s the next
// application's example fades in. Dimmed (never stopped) while the cleanup is switched off.
class AICleanupAnimation final : public QWidget {
    Q_OBJECT
public:
    struct Example {
        QString app;
        // The dock picture of the application's icon; none shows the desktop's terminal icon.
        QString dockImage;
        QString said;
        QString written;
    };
    // What one frame shows.
    struct Look {
        int index = 0;
        std::optional<int> previous; // the example fading out
        double crossfade = 1; // opacity of the current example's panel
        double opacity = 1; // of the whole view
    };
    static constexpr double period = 2.8;
    static constexpr double crossfadeLength = 0.35;
    static constexpr double dimLength = 0.25;
    static constexpr double dimmedOpacity = 0.45;

    AICleanupAnimation(bool enabled, QWidget* parent, Clock& clock, Scheduler& scheduler);

    // The four examples, in the UI language of the call.
    [[nodiscard]] static QList<Example> examples();
    // The example an entry date shows: floor(seconds since 2001-01-01 UTC ÷ 2.8) mod 4.
    [[nodiscard]] static int exampleIndex(const QDateTime& entry);
    // The look at `now` of a view built at `start` (entries every 2.8 s from the start); `enabledSince`
    // is when `enabled` last changed, none when it never did.
    [[nodiscard]] static Look lookAt(
        const QDateTime& start, const QDateTime& now, bool enabled, const std::optional<QDateTime>& enabledSince);
    // The example's icon, none where it has no picture.
    [[nodiscard]] static std::optional<QImage> iconOf(const Example& example);
    // The cleaned text is monospaced when it is exactly what was said (a command).
    [[nodiscard]] static bool writtenIsMonospaced(const Example& example) { return example.written == example.said; }

    void setCleanupEnabled(bool enabled);
    [[nodiscard]] bool cleanupEnabled() const { return m_enabled; }
    [[nodiscard]] Look currentLook() const;
    [[nodiscard]] bool isAnimating() const { return m_ticker->isRunning(); }
    [[nodiscard]] QSize sizeHint() const override;
    // As wide as its row of application chips, which does not wrap.
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPanel(QPainter& painter, const QRectF& panel, const Example& example, double opacity) const;
    [[nodiscard]] double panelHeight(double width) const;

    Clock& m_clock;
    QDateTime m_start;
    bool m_enabled;
    std::optional<QDateTime> m_enabledSince;
    Showcase::VisibleTicker* m_ticker;
};
