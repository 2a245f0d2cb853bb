#pragma once

#include <QWidget>

// A hairline between two rows of a settings card, inset 20 from both edges.
class QVPanelSep final : public QWidget {
    Q_OBJECT
public:
    explicit QVPanelSep(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
