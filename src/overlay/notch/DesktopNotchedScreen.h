#pragma once

#include "core/NotchedScreen.h"

// The application's screens as the notch rules read them, afresh at each question (Linux screens report no notch
// but the developer switch's).
class DesktopNotchedScreen final : public NotchedScreen {
public:
    [[nodiscard]] bool present() const override;
};
