// Which connections the server takes and which requests get a worker: the ceiling, each address's share, the
// workers' reserve for new addresses and signed-in users, and a trusted proxy that carries many clients.
#include "ConnectionAdmission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Verdict = ConnectionAdmission::Verdict;

// Replays short scripts against the admission rules: each row of the table is a list of steps run
// in order on its own ConnectionAdmission, so a verdict depends on the earlier steps of its row
// and on no other row. Entering and working give a verdict that is compared with the step's;
// leaving and resting are not checked themselves, so their effect shows only in the verdicts that
// follow.
enum class Op { enter, leave, work, rest };

// An enter step ignores signedIn, so its rows write false only to reach expected; leave and rest
// ignore both.
struct Step {
    Op op;
    std::string address;
    bool signedIn = false;
    Verdict expected = Verdict::taken; // for enter and work
};

TEST(ConnectionAdmission, CeilingSharesAndReserve)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
    } rows[] = {
        { "an address holds its share, others go on",
            { { Op::enter, "a" }, { Op::enter, "a" }, { Op::enter, "a", false, Verdict::overShare }, { Op::enter, "b" },
                { Op::leave, "a" }, { Op::enter, "a" } } },
        { "the ceiling holds for everybody",
            { { Op::enter, "a" }, { Op::enter, "b" }, { Op::enter, "c" }, { Op::enter, "d" },
                { Op::enter, "e", false, Verdict::full }, { Op::leave, "d" }, { Op::enter, "e" } } },
        { "the reserve is for an address with none busy, the last worker for a signed-in user",
            { { Op::work, "a" }, { Op::work, "a" }, { Op::work, "a" }, { Op::work, "a", false, Verdict::reserved },
                { Op::work, "b" }, { Op::work, "c", false, Verdict::reserved }, { Op::work, "c", true },
                { Op::work, "d", true, Verdict::full } } },
        { "the reserve takes a signed-in user from a busy address",
            { { Op::work, "a" }, { Op::work, "a" }, { Op::work, "a" }, { Op::work, "a", true }, { Op::work, "b", true },
                { Op::work, "b", true, Verdict::full } } },
        { "a worker that rests gives its room back",
            { { Op::work, "a" }, { Op::work, "a" }, { Op::work, "a" }, { Op::rest, "a" }, { Op::work, "a" },
                { Op::work, "a", false, Verdict::reserved } } },
        { "the proxy has no share, and counts as new for the reserve",
            { { Op::enter, "p" }, { Op::enter, "p" }, { Op::enter, "p" }, { Op::work, "p" }, { Op::work, "p" },
                { Op::work, "p" }, { Op::work, "p" }, { Op::work, "p", false, Verdict::reserved } } },
        { "leaving or resting what was never taken changes nothing",
            { { Op::leave, "x" }, { Op::rest, "x" }, { Op::enter, "a" }, { Op::enter, "a" },
                { Op::enter, "a", false, Verdict::overShare } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows depend on these limits: four connections, two per address, five workers, two of
        // them in reserve and one of those for signed-in users. With three workers busy for "a", a
        // fourth is refused to it but given to "b", and the fifth goes to "c" only when signed in.
        ConnectionAdmission admission({ 4, 2, 5, 2, 1 });
        // Must come before the steps: the third enter of "p" would otherwise be over the share of
        // two.
        admission.setTrustedProxy("p");
        int index = 0;
        for (const Step& step : row.steps) {
            SCOPED_TRACE(index++);
            switch (step.op) {
            case Op::enter:
                EXPECT_EQ(admission.enter(step.address), step.expected);
                break;
            case Op::leave:
                admission.leave(step.address);
                break;
            case Op::work:
                EXPECT_EQ(admission.work(step.address, [&] { return step.signedIn; }), step.expected);
                break;
            case Op::rest:
                admission.rest(step.address);
                break;
            }
        }
    }
}

} // namespace
