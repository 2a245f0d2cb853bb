#pragma once

#include <QWidget>

// The card look of the main window's panels: the window background at 60 % in a rounded rectangle of
// radius 18, outlined with the divider, around the content padded by the given room.
class SectionCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double radius = 18;

    explicit SectionCard(QWidget* content, int padding = 20, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
