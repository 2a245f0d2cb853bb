#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// Where a dictation's target application is noted as it goes to the pipeline, so the next recognition's vocabulary
// favours that application's recent words.
class DictationTargetNote {
public:
    virtual ~DictationTargetNote() = default;
    // None: the application is not known.
    virtual void note(const std::optional<QString>& app) = 0;
};

// Notes nothing: the vocabulary keeps no application's words first.
class NullDictationTargetNote final : public DictationTargetNote, public NullRole {
public:
    void note(const std::optional<QString>&) override { }
};
