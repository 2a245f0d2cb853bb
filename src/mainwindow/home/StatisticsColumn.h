#pragma once

#include "history/InsightsData.h"
#include "mainwindow/home/HomeStatistics.h"

#include <QDate>
#include <QTimeZone>
#include <QWidget>

#include <array>
#include <map>
#include <optional>

class HeatmapView;
class QVBoxLayout;

// The home page's right column, 264 points wide: the stats card, the voice profile card and the
// habits card with the heatmap and the book-page sentence, all redrawn from the page's figures.
class StatisticsColumn final : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 264;
    static constexpr int cardInner = columnWidth - 2 * 20; // inside a card's padding

    explicit StatisticsColumn(QWidget* parent = nullptr);

    void setFigures(const InsightsData& data, const std::map<DayComponents, int>& perDay, const QDate& today);
    // None until the first figures arrive: the column stays empty at its width meanwhile.
    [[nodiscard]] const std::optional<std::array<HomeStatistics::StatRow, 3>>& shownStats() const { return m_stats; }
    [[nodiscard]] HeatmapView* heatmapView() const { return m_heatmap; }

private:
    QVBoxLayout* m_column;
    HeatmapView* m_heatmap = nullptr;
    std::optional<std::array<HomeStatistics::StatRow, 3>> m_stats;
};
