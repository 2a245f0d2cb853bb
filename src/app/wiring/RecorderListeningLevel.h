#pragma once

#include "overlay/ListeningLevel.h"

#include <memory>

class CaptureControl;

// The level of the program's recorder; none once the capture is gone.
class RecorderListeningLevel final : public ListeningLevel {
public:
    explicit RecorderListeningLevel(std::weak_ptr<CaptureControl> capture);
    [[nodiscard]] float level() const override;

private:
    std::weak_ptr<CaptureControl> m_capture;
};
