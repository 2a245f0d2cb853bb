#pragma once

#include "insights/HighlightsData.h"
#include "platform/Clock.h"
#include "uikit/FrameTicker.h"

#include <QIcon>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

// The shareable highlights card, always 640 × 400 points (a scale draws it smaller): the headline,
// up to three application icons, the figures in rows of three and the web address, on one of four
// pastel backgrounds. Its colours never follow the window's scheme.
class HighlightsCardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double cardWidth = 640;
    static constexpr double cardHeight = 400;

    // The icons' entrance keeps time on scheduler, which outlives the card.
    HighlightsCardView(HighlightsData data, HighlightsCardColor colour, Scheduler& scheduler,
        std::optional<QString> lang = std::nullopt, double scale = 1.0, QWidget* parent = nullptr);

    void setColour(HighlightsCardColor colour);
    [[nodiscard]] HighlightsCardColor colour() const { return m_colour; }
    // Icons shrunk and hidden (false) or in place (true); a change pops them in one after another.
    void setAnimate(bool animate);

    // Paints the card into (0, 0, 640, 400) of the painter; iconProgress(i) is the i-th icon's entry, 0 to 1.
    static void paint(QPainter& painter, const HighlightsData& data, HighlightsCardColor colour,
        const std::optional<QString>& lang, const std::function<double(int)>& iconProgress);
    // The icons of the card's applications, in order, skipping those that are not installed.
    [[nodiscard]] static QList<QIcon> appIcons(const HighlightsData& data);
    // The footer's web address.
    [[nodiscard]] static QString webAddress();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double iconProgress(int index) const;

    HighlightsData m_data;
    HighlightsCardColor m_colour;
    std::optional<QString> m_lang;
    double m_scale;
    Scheduler& m_scheduler;
    bool m_animate = true;
    std::unique_ptr<FrameTicker> m_ticker;
};
