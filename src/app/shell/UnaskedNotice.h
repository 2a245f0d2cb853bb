#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The one way the shell opens a notice the user did not ask for (a damaged file set aside, a shortcut another
// program holds, a facility that failed): the kit's alert, never modal, shown at a quiet moment and without
// taking the keyboard from the application in use. answer gets the index of the button pressed, -1 when the
// window was closed without one. The window is returned before it shows, named objectName for whoever looks
// for it; it deletes itself when closed.
namespace UnaskedNotice {
QWidget* present(const QString& objectName, const QString& title, const QString& text, const QStringList& buttons,
    std::function<void(int)> answer = {});
} // namespace UnaskedNotice
