#pragma once

#include "platform/Clock.h"
#include "uikit/ShowcaseTime.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;
class UserDefaults;

// The two homes of the dictation indicator as the home picker knows them ("bar", "notch").
enum class QVHomeMode { bar, notch };

// Sample phrases the picture types, one list per mock application (0 browser, 1 terminal, 2 chat).
[[nodiscard]] const std::array<QStringList, 3>& homePickerPhrases();
// The first n characters of the text (all of it when shorter; none for n ≤ 0).
[[nodiscard]] QString stringPrefix(int n, const QString& text);

// The scripted dictation of the home picker's picture, a function of time. Pure.
struct HomePickerMoment {
    int scene = 0;
    int phrase = 0;
    std::optional<int> previousScene; // drawn under the new one while it fades in
    int previousPhrase = 0;
    double fadeIn = 1;
    int phase = 0; // 0 listening, 1 writing
    int typed = 0;
    double reveal = 0;
};
namespace HomePickerTimeline {
inline constexpr double cycle = 5.6;
[[nodiscard]] HomePickerMoment at(double t);
// The still frame of the screenshot mode: time 12.3, the whole phrase typed, reveal 1.
[[nodiscard]] HomePickerMoment still(int scene);
// QUENVALE_UI_SCENE: "terminal…" 1, "whatsapp…" 2, anything else 0.
[[nodiscard]] int sceneFromEnvironment(const QString& value);
} // namespace HomePickerTimeline

// The indicators and the text line of the picture, as geometry to paint. Pure.
namespace HomePreviewLook {

struct Screen {
    double width = 1512;
    double height = 982;
};
// The main screen's size, else 1512 × 982.
[[nodiscard]] Screen mainScreen();
// The camera notch's size: Linux screens report no notch areas, so the share of the screen.
[[nodiscard]] double notchWidthEstimate(const Screen& screen);
[[nodiscard]] double notchHeightEstimate(const Screen& screen);
// The resting bar's look as stored in the store given.
struct BarSettings {
    double length = 44;
    double thickness = 8;
    double edgeMargin = 3;
    double rounding = 1;
    double opacity = 0.98;
    [[nodiscard]] static BarSettings stored(const UserDefaults& defaults);
};
[[nodiscard]] double level(double t);

struct Bar {
    QRectF rect;
    double radius = 0;
    QColor fill;
    std::optional<QColor> outline;
    QColor barInk;
    QList<QRectF> levelBars;
};
[[nodiscard]] Bar bar(
    const QRectF& bounds, double screenWidth, double t, double reveal, const QString& hex, const BarSettings& settings);

struct Notch {
    QRectF shape;
    double radius = 0;
    double contentAlpha = 0;
    QColor ink;
    QList<QRectF> levelBars;
    std::optional<QRectF> logo;
};
[[nodiscard]] Notch notch(
    const QRectF& bounds, const Screen& screen, double t, double reveal, const QString& hex, double logoAspect);

struct Line {
    bool wave = false; // the wave and its label; otherwise the typed text
    QColor ink;
    QColor textColor;
    QFont font;
    double textX = 0;
    QString prompt; // the terminal's "❯"
    QList<QRectF> waveBars;
    QString label;
    QString text;
    std::optional<QRectF> caret;
};
[[nodiscard]] Line line(int scene, int phase, int typed, const QString& phrase, bool active, const QRectF& lineRect,
    double t, const QString& hex);
// The font of the phase label after the wave: semibold, in the serif design when its semibold face draws
// every character of the label (a face that lacks one would mix two designs in one word), else the system's.
[[nodiscard]] QFont phaseLabelFont(double size, const QString& label);

} // namespace HomePreviewLook

void drawBarIndicatorPreview(QPainter& painter, const QRectF& bounds, double t, double reveal, const QString& hex,
    const HomePreviewLook::BarSettings& settings);
void drawNotchIndicatorPreview(QPainter& painter, const QRectF& bounds, double t, double reveal, const QString& hex);
void drawDictationLine(QPainter& painter, int scene, int phase, int typed, const QString& phrase, bool active,
    const QRectF& lineRect, double t, const QString& hex);

// One picture of the home picker: a mock desktop where a dictation runs into a mock application,
// with the bar or the notch indicator in the user's wave colour. Redraws 60 times a second while
// shown; a still frame in the screenshot mode.
class QVHomeMiniView final : public QWidget {
    Q_OBJECT
public:
    // defaults: the store of the bar's look the bar picture follows (outlives the view).
    QVHomeMiniView(const UserDefaults& defaults, QVHomeMode mode, const QString& hex, bool isDark, QWidget* parent,
        Clock& clock, Scheduler& scheduler);

    void setMode(QVHomeMode mode);
    void setHex(const QString& hex);
    void setDark(bool dark);
    [[nodiscard]] QVHomeMode mode() const { return m_mode; }
    [[nodiscard]] QString hex() const { return m_hex; }
    [[nodiscard]] bool isDark() const { return m_dark; }
    [[nodiscard]] bool isAnimating() const { return m_ticker->isRunning(); }
    [[nodiscard]] QSize sizeHint() const override { return QSize(240, 150); }

    // The whole picture of a moment into the bounds.
    static void drawScene(QPainter& painter, const QRectF& bounds, QVHomeMode mode, const QString& hex,
        const HomePreviewLook::BarSettings& bar, const HomePickerMoment& moment, double t);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const UserDefaults& m_defaults;
    QVHomeMode m_mode;
    QString m_hex;
    bool m_dark;
    double m_start;
    Showcase::VisibleTicker* m_ticker;
};

// The picture as the home picker places it: mode, wave colour and scheme, set again on each update.
namespace QVHomeMiniPreview {
[[nodiscard]] QVHomeMiniView* make(const UserDefaults& defaults, QVHomeMode mode, const QString& hex, bool isDark,
    Scheduler& scheduler, QWidget* parent = nullptr);
void update(QVHomeMiniView* view, QVHomeMode mode, const QString& hex, bool isDark);
} // namespace QVHomeMiniPreview
