#pragma once

#include "uikit/QVTheme.h"

#include <QWidget>

#include <functional>

// The brand logo: the program's mark, 1.15 × size high, beside the serif semibold wordmark at
// 0.92 × size, 0.24 × size apart. dark picks the wordmark's ink (for light backgrounds) over its light
// colour; it is asked at paint time so the logo follows the scheme of the view it sits in.
class QVBrandLogo final : public QWidget {
    Q_OBJECT
public:
    using Dark = std::function<bool(const QVTheme&)>;

    QVBrandLogo(double size, Dark dark, QWidget* parent = nullptr);

    [[nodiscard]] static QColor wordmarkColor(bool dark);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont wordmarkFont() const;

    double m_size;
    Dark m_dark;
};
