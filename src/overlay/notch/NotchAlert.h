#pragma once

#include <QColor>
#include <QString>

// An agent's alert as the notch wings show it: a finished run, a question, a permission request.
// The agent card maps its own alert kinds onto these.
enum class NotchAlert { done, question, permission };

[[nodiscard]] QString notchAlertName(NotchAlert alert);
// The dot's colour; a finished run shares the check's green.
[[nodiscard]] QColor notchAlertColor(NotchAlert alert);
