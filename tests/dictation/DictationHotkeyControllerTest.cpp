/*
 * Feeds timed key and mouse events to the dictation hotkey controller and compares the commands it
 * returns: start, stop and transcribe, or cancel. The controller is given the time with each
 * event, so the limits are tested to the millisecond without waiting. Most of the behaviour sits
 * in one table of event sequences, each run on a new controller; a second test covers the switch
 * for the bare Option key and the reset.
 */
#include "dictation/DictationHotkeyController.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using C = DictationHotkeyController;
using E = C::Event;
using Cmd = C::Command;

// One event, its time in seconds on a scale shared by the whole case, and the exact commands it
// must return. An empty list is a claim too: the event must do nothing.
struct Step {
    E event;
    double at;
    std::vector<Cmd> expected;
};
// The final flags catch what commands cannot show, such as a short tap that returns nothing but
// leaves the session hands-free. That second flag is compared only if a session is still open.
struct Case {
    const char* name;
    std::vector<Step> steps;
    bool sessionAtEnd;
    bool handsFreeAtEnd = false;
};

const Cmd bareStart = Cmd::start(C::StartKind::barePTT);
const Cmd hotkeyStart = Cmd::start(C::StartKind::hotkeyPTT);
const Cmd stop = Cmd::stopAndTranscribe();
const Cmd cancel = Cmd::cancel();
} // namespace

TEST(DictationHotkeyController, TimingTable)
{
    // Limits are inclusive: 0.45 s for a bare hold, 0.4 s for a shortcut hold, 0.25 s of waiting
    // after a stop; a chord cancels only before 0.6 s. After a takeover the hold counts from the
    // shortcut key: pressed at 1 and released at 1.3 it is a tap, though the session is 1.3 s old.
    // Rows on a limit start at 0 or use exact binary fractions, because 1.5 - 1.1 comes out just
    // below 0.4.
    const std::vector<Case> cases = {
        { "bare released at exactly 0.45 s transcribes",
            { { E::bareOptionDown, 0, { bareStart } }, { E::optionReleased, 0.45, { stop } } }, false },
        { "bare released at 0.449 s cancels",
            { { E::bareOptionDown, 0, { bareStart } }, { E::optionReleased, 0.449, { cancel } } }, false },
        { "press 0.2 s after a stop is ignored",
            { { E::hotkeyDown, 0, { hotkeyStart } }, { E::hotkeyUp, 1, { stop } }, { E::hotkeyDown, 1.2, {} } },
            false },
        { "press exactly 0.25 s after a stop starts",
            { { E::hotkeyDown, 0, { hotkeyStart } }, { E::hotkeyUp, 1, { stop } },
                { E::hotkeyDown, 1.25, { hotkeyStart } } },
            true },
        { "a command's press 0.1 s after a stop starts",
            { { E::hotkeyDown, 0, { hotkeyStart } }, { E::hotkeyUp, 1, { stop } },
                { E::commandDown, 1.1, { hotkeyStart } } },
            true },
        { "a command's press in a hands-free session stops it",
            { { E::commandDown, 0, { hotkeyStart } }, { E::hotkeyUp, 0, {} }, { E::commandDown, 0.05, { stop } } },
            false },
        { "press 0.1 s after a cancel starts",
            { { E::bareOptionDown, 0, { bareStart } }, { E::mouseDown, 0.1, { cancel } },
                { E::hotkeyDown, 0.2, { hotkeyStart } } },
            true },
        { "tap of 0.39 s goes hands-free", { { E::hotkeyDown, 0, { hotkeyStart } }, { E::hotkeyUp, 0.39, {} } }, true,
            true },
        { "hold of exactly 0.4 s stops on release",
            { { E::hotkeyDown, 0, { hotkeyStart } }, { E::hotkeyUp, 0.4, { stop } } }, false },
        { "hands-free: press stops, its release is swallowed, a later press starts again",
            { { E::hotkeyDown, 0, { hotkeyStart } }, { E::hotkeyUp, 0.1, {} }, { E::hotkeyDown, 3, { stop } },
                { E::hotkeyUp, 3.1, {} }, { E::hotkeyDown, 3.3, { hotkeyStart } } },
            true },
        { "chord 0.59 s into a bare session cancels",
            { { E::bareOptionDown, 0, { bareStart } }, { E::otherKeyDown, 0.59, { cancel } } }, false },
        { "chord at 0.6 s is ignored and release transcribes",
            { { E::bareOptionDown, 0, { bareStart } }, { E::optionChordChanged, 0.6, {} },
                { E::optionReleased, 2, { stop } } },
            false },
        { "mouse click 5 s into a bare session cancels",
            { { E::bareOptionDown, 0, { bareStart } }, { E::mouseDown, 5, { cancel } } }, false },
        { "shortcut key during Option takes over; Option release ignored; quick release goes hands-free",
            { { E::bareOptionDown, 0, { bareStart } }, { E::hotkeyKeyDuringOption, 1, {} },
                { E::optionReleased, 1.1, {} }, { E::hotkeyUp, 1.3, {} } },
            true, true },
        { "taken-over session stops on a late release",
            { { E::bareOptionDown, 0, { bareStart } }, { E::hotkeyDown, 1, {} }, { E::hotkeyUp, 1.5, { stop } } },
            false },
        { "taken-over session ignores chords and clicks",
            { { E::bareOptionDown, 0, { bareStart } }, { E::hotkeyDown, 0.1, {} }, { E::otherKeyDown, 0.2, {} },
                { E::mouseDown, 0.3, {} } },
            true },
        { "hotkey up with no session does nothing", { { E::hotkeyUp, 1, {} } }, false },
        { "hotkey up with a bare session does nothing",
            { { E::bareOptionDown, 0, { bareStart } }, { E::hotkeyUp, 1, {} } }, true },
        { "bare Option while a session runs starts nothing",
            { { E::hotkeyDown, 0, { hotkeyStart } }, { E::bareOptionDown, 0.1, {} } }, true },
        { "click on the resting bar starts hands-free",
            { { E::hotkeyDown, 5, { hotkeyStart } }, { E::hotkeyUp, 5, {} } }, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so a stop time or a release still to be swallowed cannot carry over
        // from the row before.
        C controller;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Adds the step's index to the case name in a failure message.
            SCOPED_TRACE(i);
            const auto got = controller.handle(c.steps[i].event, c.steps[i].at);
            // Copied into a vector so that the two lists have one type; both content and order
            // have to match.
            EXPECT_EQ(std::vector<Cmd>(got.cbegin(), got.cend()), c.steps[i].expected);
        }
        EXPECT_EQ(controller.session().has_value(), c.sessionAtEnd);
        if (controller.session()) {
            EXPECT_EQ(controller.session()->handsFree, c.handsFreeAtEnd);
        }
    }
}

// With the bare key switched off, Option alone starts nothing while the shortcut goes on working.
// The reset must then forget the session, the time of the last stop and the release to swallow.
TEST(DictationHotkeyController, ResetAndDisabledBareOption)
{
    C controller;
    controller.bareOptionEnabled = false;
    EXPECT_TRUE(controller.handle(E::bareOptionDown, 0).isEmpty());
    EXPECT_EQ(controller.handle(E::hotkeyDown, 1).size(), 1);
    // Held for 1 s, past the 0.4 s of a tap, so the release ends the session and records the stop
    // time checked next.
    EXPECT_TRUE(controller.handle(E::hotkeyUp, 2).size() == 1);
    ASSERT_TRUE(controller.lastStopAt());
    controller.reset();
    EXPECT_FALSE(controller.session());
    EXPECT_FALSE(controller.lastStopAt());
    EXPECT_FALSE(controller.swallowNextHotkeyUp());
    // Only 0.01 s after the stop at 2, a press that the 0.25 s wait would otherwise ignore.
    EXPECT_EQ(controller.handle(E::hotkeyDown, 2.01).size(), 1); // no grace after a reset
}
