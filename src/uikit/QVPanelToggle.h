#pragma once

#include "uikit/QVPanelRow.h"

#include <functional>

class QVM3Switch;
class Scheduler;

// A settings row whose control is the pill switch; onSet hears every value the user sets.
class QVPanelToggle final : public QVPanelRow {
    Q_OBJECT
public:
    // scheduler: times the switch's slide; it outlives the row.
    QVPanelToggle(const QString& title, const QString& caption, bool learnMore, bool isOn, Scheduler& scheduler,
        std::function<void(bool)> onSet = {}, QWidget* parent = nullptr);

    [[nodiscard]] QVM3Switch* toggle() const;
};
