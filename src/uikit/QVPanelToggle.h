#pragma once

#include "uikit/QVPanelRow.h"

#include <functional>

class QVM3Switch;

// A settings row whose control is the pill switch; onSet hears every value the user sets.
class QVPanelToggle final : public QVPanelRow {
    Q_OBJECT
public:
    QVPanelToggle(const QString& title, const QString& caption, bool learnMore, bool isOn,
        std::function<void(bool)> onSet = {}, QWidget* parent = nullptr);

    [[nodiscard]] QVM3Switch* toggle() const;
};
