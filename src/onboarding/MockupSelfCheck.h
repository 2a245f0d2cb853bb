#pragma once

#include <QList>
#include <QString>

#include <optional>

// The developer check that every application mock-up of the carousel really animates inside the
// program: each one held on screen in turn and sampled for six seconds.
namespace MockupSelfCheck {

struct Sample {
    int revealed = 0;
    int typed = 0;
};
struct Range {
    int leastRevealed = 0;
    int mostRevealed = 0;
    int leastTyped = 0;
    int mostTyped = 0;
};

// None for no samples.
[[nodiscard]] std::optional<Range> summarize(const QList<Sample>& samples);
// Both counts moved.
[[nodiscard]] bool passed(const Range& range);
// The line printed for one application ("PASS claude    rivelati 0→4  digitati 0→40 caratteri").
[[nodiscard]] QString resultLine(const QString& key, const std::optional<Range>& range);
[[nodiscard]] QString verdictLine(bool allPassed);

// Opens the window and runs the check; ends the process with 0 when every application moved, else 1.
void start();

} // namespace MockupSelfCheck
