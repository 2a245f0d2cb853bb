#pragma once

#include "uikit/KitControl.h"
#include "uikit/KitText.h"
#include "uikit/QVTheme.h"

#include <QColor>
#include <QLayout>
#include <QList>
#include <QRect>
#include <QWidget>

class QPainter;

// The theme's text colour, as the ink of a text that follows the scheme.
inline QColor textInk(const QVTheme& theme)
{
    return theme.text();
}

// Small pieces the personalization sections share: a rounded box around content, a plain symbol button,
// the violet source pill, the error row, and the flow layout of the banners' chips.

// Content padded inside a rounded rectangle filled and stroked with theme colours read at paint time.
class RoundedBox final : public QWidget {
    Q_OBJECT
public:
    // A colour of the theme, read at paint time (the kit's text reads its ink the same way).
    using Ink = KitText::Ink;
    RoundedBox(QWidget* content, int padding, double radius, Ink fill, Ink stroke = {}, double strokeWidth = 1,
        QWidget* parent = nullptr);
    void setStroke(Ink stroke, double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    Ink m_fill;
    Ink m_stroke;
    double m_strokeWidth;
};

// A symbol of the kit's set without button chrome; tells triggered() on a click, Space or Return when enabled. Its
// name is the accessible name its owner gives (it has no words of its own).
class InkSymbolButton final : public KitControl {
    Q_OBJECT
public:
    InkSymbolButton(const QString& symbol, double points, RoundedBox::Ink ink, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    void trigger();
    void press() override { trigger(); }

Q_SIGNALS:
    void triggered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_symbol;
    double m_points;
    RoundedBox::Ink m_ink;
};

// The photo of a banner (stretched, or filling with its proportions kept) or, without one, a gradient from
// `from` to `to`; then the veil from black at veilStart to black at veilEnd, leading to trailing, clipped to radius 18.
struct BannerBackdrop {
    QString image;
    QColor from;
    QColor to;
    double veilStart = 0.6;
    double veilEnd = 0.3;
    bool stretch = false;
};
void paintBannerBackdrop(QPainter& painter, const QRectF& bounds, const BannerBackdrop& backdrop);

// A text on a capsule of the violet wash, 11 pt medium violet.
[[nodiscard]] QWidget* sourcePill(const QString& text);
// The warning triangle, the wrapping message and a close button on a light red rounded band.
class ErrorRow final : public QWidget {
    Q_OBJECT
public:
    explicit ErrorRow(const QString& message, QWidget* parent = nullptr);

Q_SIGNALS:
    void closeRequested();
};
// A clickable chip: text on a rounded rectangle of radius 12; tells triggered() on a click, Space or Return.
class ChipButton final : public KitControl {
    Q_OBJECT
public:
    ChipButton(const QString& text, QFont font, QColor ink, QColor fill, QWidget* parent = nullptr);
    void setMaximumTextWidth(int width) { m_maxTextWidth = width; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QString text() const { return m_text; }
    void trigger() { Q_EMIT triggered(); }
    void press() override { trigger(); }
    [[nodiscard]] QString ownText() const override { return m_text; }

Q_SIGNALS:
    void triggered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_ink;
    QColor m_fill;
    int m_maxTextWidth = 0;
};

// Children left to right, a new line when the next would pass the right edge; each child at its ideal size.
class QVWrap final : public QLayout {
public:
    explicit QVWrap(double spacing, QWidget* parent = nullptr);
    ~QVWrap() override;

    // The size wanted for a proposed width (negative: none) and children of these ideal sizes.
    [[nodiscard]] static QSizeF measure(const QList<QSizeF>& sizes, double spacing, double proposedWidth);
    // Where each child goes in the granted rectangle.
    [[nodiscard]] static QList<QRectF> place(const QList<QSizeF>& sizes, double spacing, const QRectF& granted);

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }

private:
    [[nodiscard]] QList<QSizeF> sizes() const;
    QList<QLayoutItem*> m_items;
    double m_spacing;
};
