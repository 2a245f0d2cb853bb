#include "app/shell/StatusIconModel.h"

StatusIconModel StatusIconModel::forState(AppDelegateState state, bool dictationEnabled)
{
    const QColor warm = QColor::fromRgbF(232 / 255.0f, 114 / 255.0f, 76 / 255.0f);
    const QColor cool = QColor::fromRgbF(127 / 255.0f, 168 / 255.0f, 204 / 255.0f);
    StatusIconModel model;
    switch (state) {
    case AppDelegateState::idle:
        model = { QStringLiteral("status-idle"), std::nullopt, QStringLiteral("audio-x-generic"), 1.0 };
        break;
    case AppDelegateState::recording:
        model = { QStringLiteral("status-recording"), warm, QStringLiteral("audio-x-generic"), 1.0 };
        break;
    case AppDelegateState::transcribing:
        model = { QStringLiteral("status-transcribing"), cool, QStringLiteral("audio-input-microphone"), 1.0 };
        break;
    case AppDelegateState::cleaning:
        model = { QStringLiteral("status-cleaning"), cool, QStringLiteral("tools-check-spelling"), 1.0 };
        break;
    case AppDelegateState::typing:
        model = { QStringLiteral("status-typing"), std::nullopt, QStringLiteral("input-keyboard"), 1.0 };
        break;
    }
    model.opacity = (dictationEnabled || state != AppDelegateState::idle) ? 1.0 : 0.4;
    return model;
}
