/*
 * Checks that a struct's unset callbacks and pointers are found by name and compared with a list
 * of slots left empty on purpose. The struct builds the inventory from its own fields, and
 * SlotAudit::check returns the mismatches and keeps them under the inventory's name.
 */
#include "core/SlotInventory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
struct Bundle {
    std::function<void()> first;
    std::function<int()> second;
    std::shared_ptr<int> shared;
    int* pointer = nullptr;

    SlotInventory slotInventory() const
    {
        // A structured binding must name every field, so adding one to the struct stops this from
        // compiling until the inventory is looked at again.
        const auto& [f, s, sh, p] = *this;
        return SlotInventory("TestBundle").slot("first", f).slot("second", s).slot("shared", sh).slot("pointer", p);
    }
};
} // namespace

TEST(SlotInventory, NamesTheEmptySlotsAndTheCheckReportsThoseLeftEmptyWithoutAReason)
{
    int value = 0;
    Bundle full { [] {}, [] { return 1; }, std::make_shared<int>(1), &value };
    const struct {
        const char* name;
        std::function<void(Bundle&)> empty;
        std::vector<SlotLeftEmpty> leftEmpty;
        QStringList expected;
    } rows[] = {
        { "all filled", [](Bundle&) {}, {}, {} },
        { "an empty function", [](Bundle& b) { b.second = nullptr; }, {}, { QStringLiteral("second") } },
        { "a null pointer and shared pointer",
            [](Bundle& b) {
                // Emptied in the opposite order to the expected names, which follow the inventory.
                b.pointer = nullptr;
                b.shared.reset();
            },
            {}, { QStringLiteral("shared"), QStringLiteral("pointer") } },
        { "left empty on purpose", [](Bundle& b) { b.first = nullptr; }, { { "first", "no such thing here" } }, {} },
        { "named empty but filled", [](Bundle&) {}, { { "first", "stale" } }, { QStringLiteral("first (filled)") } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Works on a copy, so the next row starts full again.
        Bundle bundle = full;
        row.empty(bundle);
        EXPECT_EQ(SlotAudit::check(bundle.slotInventory(), row.leftEmpty), row.expected);
        // The name is the same for each row, so a later check must replace the earlier findings.
        EXPECT_EQ(SlotAudit::findings().value(QStringLiteral("TestBundle")), row.expected);
    }
}
