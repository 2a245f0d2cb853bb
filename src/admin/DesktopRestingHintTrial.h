#pragma once

#include "admin/RestingHintTrial.h"

// The program's windows step aside and the delegate shows the card out of the bar.
class DesktopRestingHintTrial final : public RestingHintTrial {
public:
    void show(const QString& word) override;
};
