#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

// Paints a widget tree into a recorder and reports every piece of text that does not show whole: text
// whose ink runs past the box it is drawn in (its widget, the painter's clip, an ancestor), or whose ink
// covers another text. Works for any widget, whatever it paints with (labels, buttons, custom painting),
// in the fonts and language the widgets hold when asked. Text scrolled out of a scroll area's viewport, whole or
// in part, is not a fault where the area scrolls that way (up and down, or sideways where it shows a scroller).
namespace TextFit {

struct Fault {
    enum class Kind { cut, overlap };
    Kind kind;
    QString widget; // class name and object name of the widget that painted the text, with its parents
    QString text;
    QRectF ink; // where the text's ink lies, in the root widget's coordinates
    QRectF box; // the box it had to fit (cut) or the other text's ink (overlap)
    QString other; // the text it overlaps
};

// One piece of text as painted: the widget that painted it and where its ink lies, in the root's coordinates.
struct Shown {
    QWidget* widget;
    QString text;
    QRectF ink;
};

// The faults of the tree, as it is laid out now (the root is given its size before).
[[nodiscard]] QList<Fault> check(QWidget* root);
// Every text the tree paints, in painting order.
[[nodiscard]] QList<Shown> texts(QWidget* root);
// One line per fault, for a test's failure message.
[[nodiscard]] QString describe(const QList<Fault>& faults);

} // namespace TextFit
