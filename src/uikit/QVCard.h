#pragma once

#include <QWidget>

class QGraphicsDropShadowEffect;
class QVBoxLayout;

// A card frame around content: surface fill, divider outline, a soft shadow below.
class QVCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultRadius = 18;
    static constexpr double defaultPadding = 20;

    explicit QVCard(
        QWidget* content, double radius = defaultRadius, double padding = defaultPadding, QWidget* parent = nullptr);

    [[nodiscard]] double radius() const { return m_radius; }
    [[nodiscard]] double padding() const { return m_padding; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    double m_padding;
    QGraphicsDropShadowEffect* m_shadow;
};

// The card shadow colour of a scheme.
struct QVTheme;
[[nodiscard]] QColor cardShadowColor(const QVTheme& theme);
