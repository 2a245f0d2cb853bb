#pragma once

#include "uikit/QVTheme.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// A schematic picture of the main window drawn from filled shapes in one theme's colours: a sidebar with
// the window buttons, the logo and six entries, and a content pane with a title, three statistic cards
// and a list. It scales with the size it is given.
class QVAppWindowMini final : public QWidget {
    Q_OBJECT
public:
    // One filled shape of the picture; radius < 0 makes a capsule, an ellipse when width equals height.
    struct Shape {
        QString role; // "window", "button-0", "entry-3-bar", "card-1", "row-2-label", …
        QRectF rect;
        double radius = 0;
        QColor fill;
        QColor stroke = Qt::transparent;
        double strokeWidth = 0;
        bool ellipse = false;
    };

    // A frame that shows the picture with rounded corners sets this property to the radius.
    static constexpr const char* clipRadiusProperty = "qvClipRadius";

    explicit QVAppWindowMini(const QVTheme& t, QWidget* parent = nullptr);

    // The picture for a size, back to front. Pure.
    [[nodiscard]] static QList<Shape> shapes(const QVTheme& t, QSizeF size);
    static void paint(QPainter& painter, const QList<Shape>& shapes);

    [[nodiscard]] const QVTheme& theme() const { return m_theme; }
    [[nodiscard]] QSize sizeHint() const override { return QSize(240, 156); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVTheme m_theme;
};
