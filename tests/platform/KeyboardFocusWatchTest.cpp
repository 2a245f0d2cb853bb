#include "platform/KeyboardFocusWatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {
using Holder = KeyboardFocus::Holder;
using Kind = Holder::Kind;
using Stop = SyntheticTyper::Stop;

// Answers the readings in order, one per question; the last one again once they run out.
class ScriptedFocus final : public KeyboardFocus {
public:
    explicit ScriptedFocus(std::vector<std::optional<Holder>> readings)
        : m_readings(std::move(readings))
    {
    }
    std::optional<Holder> holder() override
    {
        return m_readings[std::min(m_asked++, m_readings.size() - 1)];
    }

private:
    std::vector<std::optional<Holder>> m_readings;
    size_t m_asked = 0;
};

const Holder kTarget { Kind::application, 11 };
const Holder kOther { Kind::application, 12 };
const Holder kOurs { Kind::thisProgram, 20 };
const Holder kNobody { Kind::nobody, 0 };
const std::optional<Holder> kUnread;
// What the program's own reading gives while no window of ours has the focus: not which window has it.
const Holder kNotOurs { Kind::application, 0 };
} // namespace

// A typing of five graphemes asks before each: it goes on only into the window of the first key, an application's
// (ours only when chosen), and says why it stopped and whether anything was sent before.
TEST(KeyboardFocusWatch, KeysGoOnlyToTheFirstKeysApplicationWindow)
{
    constexpr qsizetype kTotal = 5;
    const struct {
        const char* name;
        std::vector<std::optional<Holder>> readings;
        bool ownWindowsChosen;
        qsizetype sent;
        Stop stop;
    } cases[] = {
        { "an application's window throughout", { kTarget }, false, kTotal, Stop::none },
        { "the program's reading, none of ours focused", { kNotOurs }, false, kTotal, Stop::none },
        { "no window at the start", { kNobody }, false, 0, Stop::noReceiver },
        { "our window at the start", { kOurs }, false, 0, Stop::noReceiver },
        { "our window at the start, chosen", { kOurs }, true, kTotal, Stop::none },
        { "our window takes the focus after two keys", { kTarget, kTarget, kOurs }, false, 2, Stop::focusMoved },
        { "another application's window after three keys", { kTarget, kTarget, kTarget, kOther }, false, 3,
            Stop::focusMoved },
        { "no window after one key", { kTarget, kNobody }, false, 1, Stop::focusMoved },
        { "our chosen window, then another", { kOurs, kTarget }, true, 1, Stop::focusMoved },
        { "no reading at all", { kUnread }, false, kTotal, Stop::none },
        { "a reading missed in the middle", { kTarget, kUnread, kTarget }, false, kTotal, Stop::none },
        { "the first reading missed, then our window", { kUnread, kOurs }, false, 1, Stop::focusMoved },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFocus focus(c.readings);
        KeyboardFocusWatch watch(focus, c.ownWindowsChosen);
        SyntheticTyper::Result result;
        result.graphemesTotal = kTotal;
        while (result.graphemesSent < kTotal && watch.allowsNext(result))
            ++result.graphemesSent;
        EXPECT_EQ(result.graphemesSent, c.sent);
        EXPECT_EQ(result.stop, c.stop);
        EXPECT_EQ(result.error.isEmpty(), c.stop == Stop::none) << result.error.toStdString();
        EXPECT_EQ(result.complete(), c.stop == Stop::none);
    }
}
