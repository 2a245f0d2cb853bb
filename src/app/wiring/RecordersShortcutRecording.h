#pragma once

#include "dictation/pipeline/ShortcutRecordingState.h"

// The program's shortcut recorders (ShortcutRecorder, wherever a shortcut is edited), as they say they record.
class RecordersShortcutRecording final : public ShortcutRecordingState {
public:
    [[nodiscard]] bool recording() const override;
};
