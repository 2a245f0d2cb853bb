#pragma once

#include "mainwindow/home/HomeStatistics.h"

#include <QWidget>

// The activity heatmap: 18 week columns of seven 9-point cells (Monday on top), then the legend.
// Each cell's tooltip names its day and its count.
class HeatmapView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double cell = 9;
    static constexpr double gap = 3;
    static constexpr double legendGap = 7;

    explicit HeatmapView(QWidget* parent = nullptr);

    void setHeatmap(const HomeStatistics::Heatmap& heatmap);
    [[nodiscard]] const HomeStatistics::Heatmap& heatmap() const { return m_heatmap; }
    [[nodiscard]] QRectF cellRect(int week, int day) const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] double gridWidth() const;
    HomeStatistics::Heatmap m_heatmap {};
};
