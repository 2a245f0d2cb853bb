#pragma once

#include "onboarding/OnboardingKit.h"
#include "uikit/KitControl.h"
#include "uikit/KitPaint.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

// The pieces the onboarding's steps are built of: texts that keep room for their letters, frames, symbols,
// pictures, columns and the primary button.
namespace OnbStepParts {

inline constexpr int windowWidth = 1200;
inline constexpr int windowHeight = 786;

QString tr2(const char* italian, const char* english);

// Puts the text on a label of the steps; a wrapping one takes the height its lines need at its width.
void setLabelText(QLabel* l, const QString& text);
// A text of the steps; a wrapping one is laid out at the width (the centred pages' 760 pt by default).
QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color,
    Qt::Alignment alignment = Qt::AlignLeft, bool wrap = false, int width = 760);
// A wrapping text at a width, as tall as its lines need (layouts do not ask an aligned text for that).
QLabel* fit(QLabel* text, int width);
QWidget* image(const QString& name, int height);
QWidget* column(std::initializer_list<std::pair<QWidget*, int>> items, int spacing, Qt::Alignment alignment);
// The flag of a language row: the emoji where a font draws it, else its two letters on a small badge.
QLabel* flagBadge(const QString& flag);
QString homeTitleLanguage();
// The primary button stretches to its widest ("at most" a width) in every column it stands in.
QWidget* primary(const QString& title, std::function<void()> action, int width);
QWidget* stepHeader(const QString& imageName, const QString& title, const QString& subtitle);

// A widget that paints a rounded outline (and fill) behind its children. One that acts on a click is a button for
// the keyboard and screen readers too, named by the words it holds.
class Framed final : public KitControl {
public:
    Framed(double radius, QColor fill, QColor stroke, double width, QWidget* parent = nullptr)
        : KitControl(QAccessible::Button, parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_stroke(std::move(stroke))
        , m_width(width)
    {
        setFocusPolicy(Qt::NoFocus);
    }
    void setLook(QColor fill, QColor stroke, double width)
    {
        m_fill = std::move(fill);
        m_stroke = std::move(stroke);
        m_width = width;
        update();
    }
    void setOnClick(std::function<void()> onClick)
    {
        m_onClick = std::move(onClick);
        setFocusPolicy(m_onClick ? Qt::StrongFocus : Qt::NoFocus);
    }
    void press() override
    {
        if (m_onClick)
            m_onClick();
    }
    [[nodiscard]] QString ownText() const override { return KitAccessibility::wordsOf(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = m_width;
        KitPaint::fillAndStroke(
            p, KitPaint::rounded(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), m_radius), m_fill, m_stroke, w);
        paintFocusRing(p, KitPaint::rounded(QRectF(rect()), m_radius));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Without an action it is only a frame: the click belongs to what lies under it.
        if (!m_onClick) {
            event->ignore();
            return;
        }
        if (rect().contains(event->position().toPoint()))
            press();
    }

private:
    double m_radius;
    QColor m_fill;
    QColor m_stroke;
    double m_width;
    std::function<void()> m_onClick;
};

// A symbol of the kit as a fixed-size widget.
class SymbolView final : public QWidget {
public:
    SymbolView(QString name, double size, QColor color, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_size(size)
        , m_color(std::move(color))
    {
        setFixedSize(int(size + 4), int(size + 4));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(QString name, QColor color)
    {
        m_name = std::move(name);
        m_color = std::move(color);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        OnboardingPaint::symbol(p, m_name, QPointF(width() / 2.0, height() / 2.0), m_size, m_color);
    }

private:
    QString m_name;
    double m_size;
    QColor m_color;
};

} // namespace OnbStepParts
