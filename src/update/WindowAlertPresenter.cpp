/*
 * Hands each alert and its answer callback on to UpdateAlertWindow.
 */
#include "update/WindowAlertPresenter.h"

void WindowAlertPresenter::present(const UpdateAlert& alert, bool activate, std::function<void(int)> answer)
{
    UpdateAlertWindow::present(alert, activate, std::move(answer));
}
