#pragma once

#include "admin/RestingHintTrial.h"

#include <functional>

// The program's windows step aside and the bar shows the card (showCard, given by the program's start).
class DesktopRestingHintTrial final : public RestingHintTrial {
public:
    using ShowCard = std::function<void(const QString& word)>;
    explicit DesktopRestingHintTrial(ShowCard showCard);
    void show(const QString& word) override;

private:
    ShowCard m_showCard;
};
