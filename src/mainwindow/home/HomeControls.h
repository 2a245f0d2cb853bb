#pragma once

#include "uikit/KitControl.h"

#include <QFont>

#include <functional>

struct QVTheme;

// A text without chrome that acts on a click (the name link, "Not now").
class LinkButton final : public KitControl {
    Q_OBJECT
public:
    using Ink = std::function<QColor(const QVTheme&)>;
    LinkButton(
        const QString& text, const QFont& font, Ink ink, std::function<void()> action, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return m_text; }
    void click();
    void press() override { click(); }
    [[nodiscard]] QString ownText() const override { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    Ink m_ink;
    std::function<void()> m_action;
};

// A symbol without chrome or highlight that acts on a click, with a tooltip (the search controls).
class SymbolButton final : public KitControl {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, double points, double opacity, const QString& tip, std::function<void()> action,
        QWidget* parent = nullptr);
    void click();
    void press() override { click(); }
    [[nodiscard]] QString ownText() const override { return toolTip(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_symbol;
    double m_points;
    double m_opacity;
    std::function<void()> m_action;
};

// Gives a plain Qt text field the theme's text and placeholder colours (its palette does not follow
// the page's scheme by itself).
void applyThemeInk(QWidget* field);
