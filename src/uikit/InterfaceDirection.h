#pragma once

#include <Qt>

class QWidget;

// Arabic and Urdu read from the right: the direction of the interface language.
[[nodiscard]] Qt::LayoutDirection interfaceDirection();
// The widget (and what it holds) takes the interface language's direction now and at every change of it.
void followInterfaceDirection(QWidget* widget);
