#pragma once

#include "platform/Facility.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Scripts sent to terminal applications as Apple Events. Linux has no such channel: its runner
// answers that a script could not run (done without a result), so callers take their other route.
class AppleScriptRunner {
public:
    struct Outcome {
        enum class Kind { done, timeout };
        Kind kind = Kind::done;
        std::optional<QString> result; // done: the script's text result, none when it did not run or failed
        static Outcome done(std::optional<QString> result) { return { Kind::done, std::move(result) }; }
        static Outcome timeout() { return { Kind::timeout, std::nullopt }; }
        bool operator==(const Outcome&) const = default;
        // The textual form used in log lines.
        [[nodiscard]] QString description() const;
    };

    virtual ~AppleScriptRunner() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Runs the source, waiting at most limit; never on the caller's thread.
    virtual Outcome run(const QString& source, std::chrono::milliseconds limit) = 0;

    static std::shared_ptr<AppleScriptRunner> makeNull();
};

using AppleScriptRunners = Facility<AppleScriptRunner>;
