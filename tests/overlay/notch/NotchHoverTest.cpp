/*
 * Checks the two decisions behind opening the wings by hovering: whether a pointer position starts
 * the poll, and what one tick of that poll does. Both take the wings as a plain value and the
 * pointer, so no window or timer is needed. Coordinates are y-up, so a smaller y is further below
 * the notch.
 */
#include "overlay/NotchHover.h"

#include <gtest/gtest.h>

using namespace NotchHover;

namespace {
// A 200 × 32 notch at the top of a 1440 × 900 screen (y-up), its compact wings 11.5 wider each side.
const QRectF notch(620, 868, 200, 32);
const QRectF compact(608.5, 860, 223, 40);

Wings closed()
{
    return { notch, compact, std::nullopt, false, false };
}
} // namespace

TEST(NotchHover, ThePollStartsNearTheNotchOrTheOpenWings)
{
    // y 800 is 60 below the compact wings' bottom edge at 860 and near enough; y 700 is 160 below
    // and is not.
    EXPECT_TRUE(startsPoll(closed(), QPointF(720, 800)));
    EXPECT_FALSE(startsPoll(closed(), QPointF(720, 700)));
    Wings open = closed();
    open.open = true;
    open.expandedFrame = QRectF(500, 700, 440, 200);
    EXPECT_TRUE(startsPoll(open, QPointF(720, 650)));
}

TEST(NotchHover, EachTickDecidesFromTheWingsAndThePointer)
{
    Wings hovering = closed();
    hovering.open = hovering.hovering = true;
    Wings open = closed();
    open.open = true;
    open.expandedFrame = QRectF(500, 700, 440, 200);
    const struct {
        const char* name;
        Wings wings;
        QPointF pointer;
        bool allowed;
        // In order: the boost, if it is to be set, then open, fold and keep polling. A pointer 10
        // pt below the wings still counts as over them: 850 against 860, 690 against 700.
        Step step;
    } rows[] = {
        { "on the notch: the wings open", closed(), { 720, 880 }, true, { std::nullopt, true, false, true } },
        { "on the notch, not allowed: wait", closed(), { 720, 880 }, false, { std::nullopt, false, false, true } },
        { "near the notch: wait", closed(), { 720, 830 }, true, { std::nullopt, false, false, true } },
        { "far from the notch: stop", closed(), { 720, 500 }, true, { std::nullopt, false, false, false } },
        { "over the hover wings: boost", hovering, { 720, 850 }, true, { true, false, false, true } },
        { "off the hover wings: fold", hovering, { 720, 700 }, true, { false, false, true, false } },
        { "over open wings: boost", open, { 720, 690 }, true, { true, false, false, true } },
        { "near open wings: no boost", open, { 720, 640 }, true, { false, false, false, true } },
        { "far from open wings: stop", open, { 720, 500 }, true, { false, false, false, false } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tick(row.wings, row.pointer, row.allowed), row.step);
    }
}
