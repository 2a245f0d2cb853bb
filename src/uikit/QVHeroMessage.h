#pragma once

#include "platform/Clock.h"
#include "uikit/ShowcaseTime.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;

// The look of one speaker's chip: its name and its colours (0xRRGGBB) in the light and dark schemes.
struct QVChatVoice {
    QString name;
    quint32 bgLight = 0;
    quint32 bgDark = 0;
    bool operator==(const QVChatVoice&) const = default;
    [[nodiscard]] QColor color(bool dark) const;
};

// The four demo speakers sample conversations are written for.
enum class QVSpeaker { kip, mireva, ondine, korvin };
[[nodiscard]] const QList<QVSpeaker>& allSpeakers();
[[nodiscard]] QVChatVoice voice(QVSpeaker speaker);

// The three-bar speaking wave inside a chip: bar i's height scale at time t (s) since it was shown,
// an endless ease-in-out of 0.525 s that reverses, each bar 0.12 s behind its left neighbour.
namespace QVSpeakingBars {
[[nodiscard]] double barScale(int bar, double t);
void paint(QPainter& painter, const QPointF& bottomLeft, const QColor& color, double t);
inline constexpr double width = 3 * 1.6 + 2 * 1.4;
inline constexpr double height = 9;
} // namespace QVSpeakingBars

// One chat bubble: a coloured name chip with a speaking wave, then the message in the display serif,
// side by side (chip column of a fixed width, right-aligned) or stacked.
class QVHeroMessage final : public QWidget {
    Q_OBJECT
public:
    // clock and scheduler move the speaking bars; they outlive the bubble.
    QVHeroMessage(const QVChatVoice& voice, const QString& text, std::optional<double> chipWidth,
        std::optional<QColor> textColor, bool selectable, double size, bool stacked, QWidget* parent, Clock& clock,
        Scheduler& scheduler);

    struct Layout {
        QRectF chip;
        QRectF text;
        double height = 0;
    };
    // Where the chip and the text go in a width.
    [[nodiscard]] static Layout layout(const QVChatVoice& voice, const QString& text, std::optional<double> chipWidth,
        double size, bool stacked, double width);
    [[nodiscard]] static QSizeF chipSize(const QVChatVoice& voice);
    [[nodiscard]] static QFont messageFont(double size);
    // The bubble at the painter's origin in a width; t drives the speaking bars.
    static void paint(QPainter& painter, const QVChatVoice& voice, const QString& text, std::optional<double> chipWidth,
        const QColor& textColor, bool dark, double size, bool stacked, double width, double t);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QColor currentTextColor() const;
    // The layout in this widget, mirrored when it reads from the right.
    [[nodiscard]] Layout placed(int width) const;

    QVChatVoice m_voice;
    QString m_text;
    std::optional<double> m_chipWidth;
    std::optional<QColor> m_textColor;
    bool m_selectable;
    double m_size;
    bool m_stacked;
    double m_shownAt;
    QLabel* m_label;
    Showcase::VisibleTicker* m_ticker;
};

// When bubbles of a conversation show: one more every `pace` seconds, the whole exchange held
// 2.4 s, everything hidden, a 0.7 s pause, again. Pure.
namespace HeroReveal {
[[nodiscard]] double cycleLength(int lineCount, double pace);
// How many bubbles are visible at t seconds since the cycle began (t wraps).
[[nodiscard]] int shownAt(double t, int lineCount, double pace);
// Seconds since the last change of line i's visibility at t, and whether it is shown.
struct LineState {
    bool shown = false;
    double since = 0;
};
[[nodiscard]] LineState lineState(int line, double t, int lineCount, double pace);
} // namespace HeroReveal

// A column of bubbles that appear one after another and then start again.
class QVHeroConversation final : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QVSpeaker speaker;
        QString text;
    };
    // clock and scheduler time the reveal; they outlive the conversation.
    QVHeroConversation(const QList<Line>& lines, double pace, int baseCount, double size,
        const std::optional<QStringList>& names, QWidget* parent, Clock& clock, Scheduler& scheduler);

    // The voice of line i, its name replaced by names[min(i, count − 1)] when names are given.
    [[nodiscard]] QVChatVoice voiceOf(int line) const;
    // Bubbles visible now.
    [[nodiscard]] int shown() const;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double elapsed() const;
    // Opacity and drop of line i now (1, 0 when in place).
    [[nodiscard]] std::pair<double, double> appearance(int line) const;
    [[nodiscard]] bool takesPlace(int line) const;
    // The lines that take their place now, each with its top, and the column's height.
    struct Placed {
        QList<std::pair<int, double>> lines;
        double height = 0;
    };
    [[nodiscard]] Placed placedLines(double width) const;

    QList<Line> m_lines;
    double m_pace;
    int m_baseCount;
    double m_size;
    std::optional<QStringList> m_names;
    double m_start;
    Showcase::VisibleTicker* m_ticker;
};
