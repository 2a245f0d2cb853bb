#pragma once

#include "dictation/pipeline/DictationTargetNote.h"

// The target noted in the recent context the engines' vocabulary reads (RecentContext).
class RecentContextTargetNote final : public DictationTargetNote {
public:
    void note(const std::optional<QString>& app) override;
};
