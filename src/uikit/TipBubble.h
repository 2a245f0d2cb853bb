#pragma once

#include <QWidget>

// The dark label of a hover tip, a child of the window that floats above its button.
class TipBubble final : public QWidget {
    Q_OBJECT
public:
    TipBubble(const QString& text, QWidget* window);
    // Places the bubble over a button whose rectangle is given in the window's coordinates.
    void placeOver(const QRectF& button);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QRectF m_tip; // inside the bubble, which leaves room for the shadow
};
