/*
 * Maps a dictation state and the global switch to a plain value: image name, theme fallback,
 * optional tint and opacity. Nothing is drawn here; StatusItem::renderIcon turns the value into
 * pixels and takes the palette's text colour where the tint is empty.
 */
#include "app/shell/StatusIconModel.h"

StatusIconModel StatusIconModel::forState(DictationState state, bool dictationEnabled)
{
    const QColor warm = QColor::fromRgbF(232 / 255.0f, 114 / 255.0f, 76 / 255.0f);
    const QColor cool = QColor::fromRgbF(127 / 255.0f, 168 / 255.0f, 204 / 255.0f);
    StatusIconModel model;
    switch (state) {
    case DictationState::idle:
        model = { QStringLiteral("status-idle"), std::nullopt, QStringLiteral("audio-x-generic"), 1.0 };
        break;
    case DictationState::recording:
        model = { QStringLiteral("status-recording"), warm, QStringLiteral("audio-x-generic"), 1.0 };
        break;
    case DictationState::transcribing:
        model = { QStringLiteral("status-transcribing"), cool, QStringLiteral("audio-input-microphone"), 1.0 };
        break;
    case DictationState::cleaning:
        model = { QStringLiteral("status-cleaning"), cool, QStringLiteral("tools-check-spelling"), 1.0 };
        break;
    case DictationState::typing:
        model = { QStringLiteral("status-typing"), std::nullopt, QStringLiteral("input-keyboard"), 1.0 };
        break;
    }
    // Overrides the opacity set in the switch: idle with dictation off gives 0.4, while recording
    // with it off stays at 1.0.
    model.opacity = (dictationEnabled || state != DictationState::idle) ? 1.0 : 0.4;
    return model;
}
