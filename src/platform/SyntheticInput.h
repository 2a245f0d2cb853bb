#pragma once

#include <chrono>

// Tells the program's own synthetic key events from everybody else's. The typer marks the span in
// which it posts; a monitor counts an event from the synthetic (XTEST) device as the program's own
// only inside that span or within a short grace after it, since events reach the monitor a little late.
namespace SyntheticInput {

void beginPosting();
void endPosting();
[[nodiscard]] bool isOwnSyntheticEventNow();

// RAII form of beginPosting/endPosting.
class PostingScope final {
public:
    PostingScope() { beginPosting(); }
    ~PostingScope() { endPosting(); }
    PostingScope(const PostingScope&) = delete;
    PostingScope& operator=(const PostingScope&) = delete;
};

} // namespace SyntheticInput
