#pragma once

#include "dictation/DictationState.h"

#include <QColor>
#include <QString>

#include <optional>

// What the status icon shows for a state and the global dictation switch.
struct StatusIconModel {
    QString imageName; // among the resources' icons
    std::optional<QColor> tint; // none: the panel's own text colour
    QString fallbackIcon; // freedesktop icon-theme name when the image is missing
    qreal opacity = 1.0; // dimmed while switched off and idle

    bool operator==(const StatusIconModel&) const = default;

    [[nodiscard]] static StatusIconModel forState(DictationState state, bool dictationEnabled);
};
