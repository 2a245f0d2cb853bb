#pragma once

#include "history/InsightsData.h"
#include "history/TranscriptionRecord.h"

#include <QDate>
#include <QTimeZone>
#include <QWidget>

#include <vector>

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

    void setFigures(const InsightsData& data, const std::vector<TranscriptionRecord>& records, const QTimeZone& zone,
        const QDate& today);
    [[nodiscard]] HeatmapView* heatmapView() const { return m_heatmap; }

private:
    QVBoxLayout* m_column;
    HeatmapView* m_heatmap = nullptr;
};
