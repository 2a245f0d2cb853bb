/*
 * Builds the update alert's window for a shell notice, names and places it, then hands it over to
 * be shown unasked.
 */
#include "app/shell/UnaskedNotice.h"

#include "update/UpdateAlert.h"
#include "uikit/WindowPlacement.h"

#include <QWidget>

QWidget* UnaskedNotice::present(const QString& objectName, const QString& title, const QString& text,
    const QStringList& buttons, std::function<void(int)> answer)
{
    const UpdateAlert alert { title, text, buttons, QStringLiteral("exclamationmark.triangle") };
    // An empty answer becomes a no-op, so the window gets a callable handler either way.
    QWidget* window = UpdateAlertWindow::makeWindow(alert, answer ? std::move(answer) : [](int) {});
    window->setObjectName(objectName);
    fitAndCentre(window);
    presentUnasked(window, title);
    return window;
}
