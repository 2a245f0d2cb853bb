#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <optional>

// An icon of the resources at a square size; the kit symbol at 80 % of the size when the icon is missing.
class QVHeroImage final : public QWidget {
    Q_OBJECT
public:
    QVHeroImage(const QString& asset, int pixels, double size, const QString& fallbackSymbol,
        std::optional<QColor> fallbackColor = std::nullopt, QWidget* parent = nullptr);

    [[nodiscard]] bool showsFallback() const { return !m_icon.has_value(); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QIcon> m_icon;
    double m_size;
    QString m_fallbackSymbol;
    std::optional<QColor> m_fallbackColor;
};
