#pragma once

#include <QScrollArea>

class QVBoxLayout;

// The scrolling body of a page: its blocks top to bottom, 22 points apart, inside the page margins
// (30 left and right, 8 above, 40 below), as wide as the window and leading-aligned.
class MainSectionScroll final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int spacing = 22;
    static constexpr int sideMargin = 30;
    static constexpr int topMargin = 8;
    static constexpr int bottomMargin = 40;

    explicit MainSectionScroll(QWidget* parent = nullptr);

    void addBlock(QWidget* block);
    // Removes every block (deleted later).
    void clearBlocks();
    [[nodiscard]] QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
    QVBoxLayout* m_column;
};
