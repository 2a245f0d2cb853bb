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
    // Where the text starts: the halo's 2 of room before the dot, the dot, the spacing. The halo's room
    // after the dot overlaps the spacing, as an overlay takes no room of its own.
    static constexpr double textLeft = haloWidth / 2 + dotSize + spacing;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont font() const;
    QString m_text;
};

struct QVTheme;
[[nodiscard]] QColor eyebrowHaloColor(const QVTheme& theme);
