#include "platform/TypingPace.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

// Each pause ends a fixed time after the previous one: late wake-ups are made up, stalls are not.
TEST(TypingPace, PausesKeepToTheScheduleAndAStallStartsItAgain)
{
    struct Step {
        std::chrono::milliseconds pause;
        std::chrono::milliseconds now; // when the pause begins, from the start
        std::chrono::milliseconds end; // when it ends, from the start
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "on time: each pause as asked", { { 10ms, 2ms, 10ms }, { 10ms, 11ms, 20ms }, { 10ms, 21ms, 30ms } } },
        { "a late wake-up is made up in the next pause", { { 10ms, 1ms, 10ms }, { 10ms, 14ms, 20ms } } },
        { "late past the pause: no pause, still within reach",
            { { 10ms, 1ms, 10ms }, { 10ms, 25ms, 20ms }, { 10ms, 26ms, 30ms } } },
        { "a stall (a held key) starts again from its end",
            { { 10ms, 1ms, 10ms }, { 10ms, 500ms, 510ms }, { 10ms, 511ms, 520ms } } },
        { "pauses of different lengths", { { 3ms, 0ms, 3ms }, { 12ms, 4ms, 15ms } } },
    };
    const TypingPace::Clock::time_point start {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypingPace pace(start, 10ms);
        for (const Step& step : c.steps)
            EXPECT_EQ(pace.pauseEnd(step.pause, start + step.now) - start, step.end);
    }
}
