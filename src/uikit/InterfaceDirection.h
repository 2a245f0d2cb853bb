#pragma once

#include <QString>
#include <Qt>

class QWidget;

// Arabic and Urdu read from the right: the direction of the interface language.
[[nodiscard]] Qt::LayoutDirection interfaceDirection();
// The widget (and what it holds) takes the interface language's direction now and at every change of it.
void followInterfaceDirection(QWidget* widget);
// The arrow leading on in reading order, from one thing to what it gives: "→", or "←" from the right.
[[nodiscard]] QString onwardArrow();
