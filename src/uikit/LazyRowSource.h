#pragma once

class QWidget;

// What a lazy list of rows asks its owner: how many rows there are, how tall one is at a width, and its widget
// when it scrolls into view (the list owns it from then on).
class LazyRowSource {
public:
    virtual ~LazyRowSource() = default;
    [[nodiscard]] virtual int rowCount() const = 0;
    [[nodiscard]] virtual int rowHeight(int index, int width) const = 0;
    [[nodiscard]] virtual QWidget* buildRow(int index) = 0;
};
