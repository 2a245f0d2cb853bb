#pragma once

#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"

#include <QWidget>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

// Small pieces the settings pages share.
namespace SettingsWidgets {

using Fill = std::function<QColor(const QVTheme&)>;

// A text in the system font whose ink is a theme colour.
[[nodiscard]] KitText* text(const QString& text, double points, QFont::Weight weight = QFont::Normal,
    KitText::Ink ink = {}, bool wraps = false);
// A text at 64 % of the text colour.
[[nodiscard]] KitText* quietText(const QString& text, double points, bool wraps = false);
// A red line (failures, refusals).
[[nodiscard]] KitText* dangerText(const QString& text, double points, bool wraps = true);
[[nodiscard]] QVButton* softButton(const QString& label, std::function<void()> action, bool danger = false);
[[nodiscard]] QVButton* darkButton(const QString& label, std::function<void()> action);
// A spinner-like busy mark: a small ring drawn still (the settings window has no long spinner).
[[nodiscard]] QWidget* busyMark();
// Row and column layouts without margins.
[[nodiscard]] QHBoxLayout* row(QWidget* owner, int spacing);
[[nodiscard]] QVBoxLayout* column(QWidget* owner, int spacing);

// A widget that paints a rounded rectangle in a theme colour behind its children.
class FilledBox final : public QWidget {
public:
    FilledBox(Fill fill, double radius, Fill stroke = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fill m_fill;
    Fill m_stroke;
    double m_radius;
};

} // namespace SettingsWidgets
