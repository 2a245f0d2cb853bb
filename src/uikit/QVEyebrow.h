#pragma once

#include <QWidget>

// A small upper-case label in the accent colour after a haloed dot.
class QVEyebrow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double dotSize = 6;
    static constexpr double haloWidth = 4;
    static constexpr double spacing = 8;
    static constexpr double tracking = 1.6;

    explicit QVEyebrow(const QString& text, QWidget* parent = nullptr);
    [[nodiscard]] QString shownText() const { return m_text.toUpper(); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont font() const;
    QString m_text;
};

struct QVTheme;
[[nodiscard]] QColor eyebrowHaloColor(const QVTheme& theme);
