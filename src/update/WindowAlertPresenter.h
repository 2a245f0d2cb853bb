#pragma once

#include "update/UpdateAlert.h"

// Each alert in a window of its own (UpdateAlertWindow): in front when asked for, else at a quiet moment.
class WindowAlertPresenter final : public AlertPresenter {
public:
    void present(const UpdateAlert& alert, bool activate, std::function<void(int)> answer) override;
};
