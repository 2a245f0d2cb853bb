#pragma once

#include "uikit/KitText.h"
#include "uikit/QVTheme.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

// The pieces both admin pages draw with: symbols, texts at the pages' sizes and inks, the state
// cards and the figures panel of one user.
namespace AdminParts {

using Ink = KitText::Ink;
[[nodiscard]] Ink ink();
[[nodiscard]] Ink inkAt(double opacity);
[[nodiscard]] Ink accent();

// The page's symbols by name: "hourglass", "person.slash", "exclamationmark.triangle.fill",
// "arrow.right", "chevron.left", "chevron.right", "chevron.up", "chevron.down", "hammer",
// "lock.shield", "magnifyingglass".
void paintSymbol(QPainter& painter, const QString& name, QPointF centre, double size, const QColor& color);
[[nodiscard]] QWidget* symbol(const QString& name, double size, Ink color);

[[nodiscard]] KitText* text(
    const QString& text, double points, Ink color, QFont::Weight weight = QFont::Normal, bool wraps = false);
[[nodiscard]] KitText* serif(const QString& text, double points, double tracking);
[[nodiscard]] KitText* mono(const QString& text, double points, Ink color, QFont::Weight weight, double tracking);

// Rows and columns of widgets with a spacing; stretch adds a flexible space at the end.
[[nodiscard]] QHBoxLayout* row(int spacing, QWidget* parent = nullptr);
[[nodiscard]] QVBoxLayout* column(int spacing, QWidget* parent = nullptr);
[[nodiscard]] QWidget* widgetWith(QBoxLayout* layout);
// Puts next in place of current in the holder (next may be none); the old one goes away.
void replaceChild(QVBoxLayout* holder, QWidget*& current, QWidget* next);
// What both pages say when no account is signed in.
inline const QString notSignedIn = QStringLiteral("Non sei loggato. Accedi con l'account admin e riprova.");

// A line 1 high across the width in the divider colour.
[[nodiscard]] QWidget* hairline();

// A card saying that something loads or is empty: the symbol in ink at 40 %, the message at 64 %.
[[nodiscard]] QWidget* placeholderCard(const QString& symbolName, const QString& message);
// A card for a failed load: the warning symbol in the accent, "Impossibile caricare", the message wrapped.
[[nodiscard]] QWidget* errorCard(const QString& message);

// The labelled figures of one user, one line each (label at 64 %, value medium), in a rounded panel.
struct Line {
    QString label;
    QString value;
};
[[nodiscard]] QWidget* figuresPanel(const QList<Line>& lines);

// A clickable area: runs the action on a click anywhere inside.
class ClickArea final : public QWidget {
    Q_OBJECT
public:
    explicit ClickArea(std::function<void()> action, QWidget* parent = nullptr);
    void click() { m_action(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_action;
};

} // namespace AdminParts
