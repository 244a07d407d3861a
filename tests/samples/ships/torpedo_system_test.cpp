// The torpedo table: slots taken in order, a random live torpedo replaced when all 1024 are taken
// (and nothing else touched), the bounce that turns only a torpedo heading further out, and the
// expiry after 48 cycles that moves the last torpedo into the freed slot.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "navrel_fixture.h"
#include "platform/crt/crt.h"

namespace {

using Torpedoes = Navrel;

// Fills, overfills, moves and ages the global torpedo table through Add and Update, then reads its
// slots directly. Live torpedoes sit packed in slots 0 to count - 1. Add returns the slot it
// wrote: the next free one, or a taken one with count unchanged once the table is full. Update
// closes the gap of an expired torpedo with the last one, so a slot number names the same torpedo
// only until a removal or replacement.
TEST_F(Torpedoes, TakeSlotsInOrderUntilTheTableIsFull) {
    for (int i = 0; i < MaxTorpedoes; ++i) {
        ASSERT_EQ(torpedoSystem.Add(static_cast<float>(i), 1, 2, 3), i);
    }
    EXPECT_EQ(torpedoSystem.count, MaxTorpedoes);
    const Torpedo& last = torpedoSystem.torpedoes[MaxTorpedoes - 1];
    EXPECT_EQ(last.x, MaxTorpedoes - 1);
    EXPECT_EQ(last.vy, 3);
    EXPECT_EQ(last.age, 0);
    EXPECT_EQ(last.spare, 0);
}

TEST_F(Torpedoes, AtTheLimitANewTorpedoReplacesOneAtRandomAndNothingElse) {
    for (int i = 0; i < MaxTorpedoes; ++i) {
        torpedoSystem.Add(static_cast<float>(i), 0, 0, 0);
        // A nonzero age tells the old entries from a replacement, which starts again at 0.
        torpedoSystem.torpedoes[i].age = 7;
    }
    crt::srand(5);
    auto before = std::make_unique<Torpedo[]>(MaxTorpedoes);
    std::vector<bool> hit(MaxTorpedoes, false);
    for (int n = 0; n < 4000; ++n) {
        std::memcpy(before.get(), torpedoSystem.torpedoes, sizeof(torpedoSystem.torpedoes));
        const int slot = torpedoSystem.Add(-1, -2, -3, -4);
        // Asserted first because slot then indexes both the table and hit.
        ASSERT_GE(slot, 0);
        ASSERT_LT(slot, MaxTorpedoes);
        ASSERT_EQ(torpedoSystem.count, MaxTorpedoes);
        const Torpedo& t = torpedoSystem.torpedoes[slot];
        EXPECT_EQ(t.x, -1);
        EXPECT_EQ(t.vy, -4);
        EXPECT_EQ(t.age, 0);
        for (int i = 0; i < MaxTorpedoes; ++i) {
            if (i != slot) {
                ASSERT_EQ(std::memcmp(&before[i], &torpedoSystem.torpedoes[i], sizeof(Torpedo)), 0) << i;
            }
        }
        hit[slot] = true;
    }
    int distinct = 0;
    for (bool h : hit) {
        distinct += h ? 1 : 0;
    }
    // 4000 even draws over 1024 slots would reach about 1000 of them, so half the table is a loose
    // bound that does not hang on the exact sequence.
    EXPECT_GT(distinct, MaxTorpedoes / 2) << "the victims spread over the table";
}

TEST_F(Torpedoes, TurnOnlyWhenHeadingFurtherOutAndAreNeverClamped) {
    struct Case {
        const char* name;
        float position, speed;  // along x against 0..800, or along y against 0..400
        bool vertical;
        float endPosition, endSpeed;
    };
    // The move comes before the edge check: 2 - 5 = -3 is outside and heading out, so the speed
    // becomes 5 and the position stays -3. At -10 + 5 = -5 the speed already points inward, and
    // turning it again would send the torpedo back out. 795 + 5 = 800 still counts as inside.
    const Case cases[] = {
        {"inside", 100, 5, false, 105, 5},
        {"out over the left edge", 2, -5, false, -3, 5},
        {"outside left, already coming back", -10, 5, false, -5, 5},
        {"outside left, going further", -10, -5, false, -15, 5},
        {"out over the right edge", 798, 5, false, 803, -5},
        {"outside right, coming back", 810, -5, false, 805, -5},
        {"exactly at the width", 795, 5, false, 800, 5},
        {"out over the bottom", 398, 5, true, 403, -5},
        {"outside the top, coming back", -30, 20, true, -10, 20},
        {"out over the top", 10, -20, true, -10, 20},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.vertical) {
            torpedoSystem.Add(50, c.position, 1, c.speed);
        } else {
            torpedoSystem.Add(c.position, 50, c.speed, 1);
        }
        torpedoSystem.Update();
        const Torpedo& t = torpedoSystem.torpedoes[0];
        EXPECT_FLOAT_EQ(c.vertical ? t.y : t.x, c.endPosition) << c.name;
        EXPECT_FLOAT_EQ(c.vertical ? t.vy : t.vx, c.endSpeed) << c.name;
        EXPECT_FLOAT_EQ(c.vertical ? t.x : t.y, 51) << c.name << ": the other axis just moves";
        EXPECT_EQ(t.age, 1) << c.name;
    }
}

TEST_F(Torpedoes, ExpireAfterFortyEightCyclesAndTheLastTakesTheSlotUnmovedThatCycle) {
    torpedoSystem.Add(100, 100, 1, 0);
    for (int cycle = 1; cycle <= 47; ++cycle) {
        torpedoSystem.Update();
    }
    // Added late so that both are still young when the first expires; the next update takes them
    // to y 302 and 298.
    torpedoSystem.Add(300, 300, 0, 2);
    torpedoSystem.Add(500, 300, 0, -2);
    torpedoSystem.Update();  // the first is now 48 cycles old, still alive
    ASSERT_EQ(torpedoSystem.count, 3);
    EXPECT_EQ(torpedoSystem.torpedoes[0].age, 48);
    EXPECT_FLOAT_EQ(torpedoSystem.torpedoes[0].x, 148);

    torpedoSystem.Update();  // the 49th cycle: gone, the last torpedo moved into slot 0
    ASSERT_EQ(torpedoSystem.count, 2);
    const Torpedo& moved = torpedoSystem.torpedoes[0];
    // The pass puts the torpedo from slot 2 into slot 0 and goes on with slot 1, so the moved one
    // misses a cycle while slot 1 goes from 302 to 304.
    EXPECT_FLOAT_EQ(moved.x, 500);
    EXPECT_FLOAT_EQ(moved.y, 298) << "not moved again in the pass that moved it";
    EXPECT_EQ(moved.age, 1);
    EXPECT_FLOAT_EQ(torpedoSystem.torpedoes[1].y, 304);
    EXPECT_EQ(torpedoSystem.torpedoes[1].age, 2);

    // Slot 1 is older and expires first, then slot 0: each is the last in the table by then, so
    // this covers removal with no other torpedo to move in.
    for (int cycle = 0; cycle < 60; ++cycle) {
        torpedoSystem.Update();
    }
    EXPECT_EQ(torpedoSystem.count, 0);
}

}  // namespace
