#pragma once

#include <QStringList>

class QWidget;

// Every widget of a tree that answers a mouse press or release must answer the keyboard and a screen reader too:
// a Tab stop with a role and a name (itself, the scroll area whose viewport it is, or its focus proxy), or a view
// that paints its items and lays a key over each (KitItemKey). A widget that only swallows clicks says so
// (PressCatcher). Each widget is asked as the program asks it, through its own event handler, with a press and a
// release far outside it: a handler that takes them is one that handles presses, and none acts on a point that
// far away.
namespace PressWithoutKeyboard {

// One line for each widget that handles presses without the keyboard's way in; empty when there is none.
[[nodiscard]] QStringList faults(QWidget* root);

} // namespace PressWithoutKeyboard
