// A ship's cycle seen field by field: the bounce at each edge for either player's keys, thrust at
// 90 degrees without a limit, opposing keys, turning and banking back to level, the fire rhythm and
// the torpedo's velocity, the bump and the markers, and the pixel a position is drawn at.
#include <gtest/gtest.h>

#include <cmath>

#include "navrel_fixture.h"
#include "platform/dinput/key_codes.h"
#include "samples/ships/screen_pixel.h"

namespace {

// Each test writes fields straight into the global ships, runs Update or Collide, and compares the
// result with numbers worked out by hand. Hold sets the keys that Update reads, and a key stays
// down over the following cycles. Since the ships and torpedoSystem are shared, the ship tests
// call SetUp again before each player or case. Screen y grows downward, so upward speed is
// negative.
struct Keys {
    int left, right, thrust, reverse, fire;
};
// Indexed by player number in step with ShipOf: entry 0 steers ship0, entry 1 ship1.
constexpr Keys PlayerKeys[2] = {{DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_SPACE},
                                {DIK_A, DIK_D, DIK_W, DIK_S, DIK_X}};

Ship& ShipOf(int player) {
    return player == 0 ? ship0 : ship1;
}

using ShipCycle = Navrel;

TEST_F(ShipCycle, BouncesOffEachEdgeWithItsSpeedReversedAndItsPositionInside) {
    enum Key { Thrust, Reverse };
    struct Case {
        const char* name;
        float angle;
        Key key;
        float x, y, vx, vy;      // before the cycle
        float ex, ey, evx, evy;  // after it
    };
    // A held thrust key suspends the glide loss: 5.6 + 0.4 = 6, and 799 + 6 = 805 is outside, so x
    // becomes 799 and vx -6. 794 + 6 = 800 already counts as outside, while 793 + 6 = 799 keeps
    // its speed. At 90 degrees the same sums run along y: 3 - 6 = -3 ends at 0.
    const Case cases[] = {
        {"right edge: 805 back to 799", 0, Thrust, 799, 200, 5.6f, 0, 799, 200, -6, 0},
        {"right edge reached exactly", 0, Thrust, 794, 200, 5.6f, 0, 799, 200, -6, 0},
        {"just inside the right edge", 0, Thrust, 793, 200, 5.6f, 0, 799, 200, 6, 0},
        {"left edge", 0, Reverse, 2, 200, -5.6f, 0, 0, 200, 6, 0},
        {"top edge", 90, Thrust, 400, 3, 0, -5.6f, 400, 0, 0, 6},
        {"bottom edge", 90, Reverse, 400, 398, 0, 5.6f, 400, 399, 0, -6},
    };
    for (int player = 0; player < 2; ++player) {
        for (const Case& c : cases) {
            // SetUp has to leave the keys up: a thrust key still down from an earlier case would
            // cancel Reverse.
            SetUp();
            Ship& ship = ShipOf(player);
            ship.angle = c.angle;
            ship.x = c.x;
            ship.y = c.y;
            ship.vx = c.vx;
            ship.vy = c.vy;
            Hold(c.key == Thrust ? PlayerKeys[player].thrust : PlayerKeys[player].reverse);
            ship.Update();
            EXPECT_NEAR(ship.x, c.ex, 1e-4f) << c.name << ", player " << player;
            EXPECT_NEAR(ship.y, c.ey, 1e-4f) << c.name << ", player " << player;
            EXPECT_NEAR(ship.vx, c.evx, 1e-4f) << c.name << ", player " << player;
            EXPECT_NEAR(ship.vy, c.evy, 1e-4f) << c.name << ", player " << player;
        }
    }
}

TEST_F(ShipCycle, ThrustAtNinetyDegreesAddsUpwardSpeedEveryCycleWithoutLimit) {
    ship0.angle = 90;
    // The bottom row leaves room to climb: 30 cycles cover 0.4 * (1 + 2 + ... + 30) = 186 pixels,
    // from 399 to 213, so the top edge never reverses the speed.
    ship0.y = Height - 1;
    Hold(DIK_UP);
    float y = ship0.y;
    for (int cycle = 1; cycle <= 30; ++cycle) {
        ship0.Update();
        EXPECT_NEAR(ship0.vy, -0.4f * cycle, 1e-4f) << "cycle " << cycle;
        EXPECT_NEAR(ship0.vx, 0, 1e-5f) << "cycle " << cycle;
        y += -0.4f * cycle;
        EXPECT_NEAR(ship0.y, y, 1e-3f) << "cycle " << cycle;
    }
    EXPECT_FLOAT_EQ(ship0.angle, 90) << "no turn key, no turn";
}

TEST_F(ShipCycle, OpposingKeysHeldTogetherCountAsNeither) {
    for (int player = 0; player < 2; ++player) {
        SetUp();
        Ship& ship = ShipOf(player);
        // Values away from rest make the decay visible: the turn rate drops to 4 * 0.875 = 3.5,
        // the bank goes one frame back and the speed keeps nine tenths. The angle then moves by
        // the decayed 3.5, not by 4.
        ship.turnRate = 4;
        ship.bankFrame = 12;
        ship.vx = 2;
        ship.vy = -1;
        const float angle = ship.angle;
        const Keys& keys = PlayerKeys[player];
        for (int key : {keys.left, keys.right, keys.thrust, keys.reverse}) {
            Hold(key);
        }
        ship.Update();
        EXPECT_FLOAT_EQ(ship.turnRate, 3.5f) << "player " << player;
        EXPECT_EQ(ship.bankFrame, 11) << "player " << player;
        EXPECT_FLOAT_EQ(ship.vx, 1.8f) << "player " << player;
        EXPECT_FLOAT_EQ(ship.vy, -0.9f) << "player " << player;
        EXPECT_FLOAT_EQ(ship.angle, angle + 3.5f) << "player " << player;
    }
}

// A held key adds 1 to the turn rate each cycle, and the angle moves by the new rate: 1 after the
// first cycle, 3 after the second, 55 after the tenth. Once released, the rate only nears zero
// (10, 8.75, 7.65625), while the bank frame reaches level and stops there.
TEST_F(ShipCycle, TurningSpeedsUpAndBanksThenDecaysBackToLevelOverEightCycles) {
    Hold(DIK_LEFT);
    float angle = 0;
    for (int cycle = 1; cycle <= 10; ++cycle) {
        ship0.Update();
        angle += static_cast<float>(cycle);
        EXPECT_EQ(ship0.bankFrame, std::min(LevelBankFrame + cycle, LastBankFrame)) << "cycle " << cycle;
    }
    EXPECT_FLOAT_EQ(ship0.turnRate, 10);
    EXPECT_FLOAT_EQ(ship0.angle, angle) << "1 + 2 + ... + 10 degrees, never wrapped";

    Hold(DIK_LEFT, false);
    float rate = 10;
    for (int cycle = 1; cycle <= 10; ++cycle) {
        ship0.Update();
        rate *= 0.875f;
        EXPECT_NEAR(ship0.turnRate, rate, 1e-4f) << "cycle " << cycle;
        EXPECT_EQ(ship0.bankFrame, std::max(LastBankFrame - cycle, LevelBankFrame)) << "cycle " << cycle;
    }

    // A right turn banks the other way, down to frame 0 and no further.
    Hold(DIK_RIGHT);
    // About 2.6 of the left turn's rate remains here (10 * 0.875^10), yet the frame leaves level
    // in the first cycle: it follows the key, not the rate.
    for (int cycle = 1; cycle <= 12; ++cycle) {
        ship0.Update();
        EXPECT_EQ(ship0.bankFrame, std::max(LevelBankFrame - cycle, 0)) << "cycle " << cycle;
    }
}

TEST_F(ShipCycle, FireHeldShootsEveryFourthCycleFromTheShipAtTwentyPlusItsOwnSpeed) {
    for (int player = 0; player < 2; ++player) {
        SetUp();
        Ship& ship = ShipOf(player);
        ship.reload = 100;  // long since the last shot
        ship.vx = 1;
        ship.vy = 0.5f;
        Hold(PlayerKeys[player].fire);
        std::vector<int> shots;
        for (int cycle = 0; cycle < 13; ++cycle) {
            const int before = torpedoSystem.count;
            // Read before Update because a torpedo starts where the ship stood before this cycle's
            // move, though with the speed after the glide: in cycle 0, 20 + 0.9 = 20.9 along x for
            // player 0 and -20 + 0.9 = -19.1 for player 1.
            const float x = ship.x;
            const float y = ship.y;
            const float vx = ship.vx * 0.9f;  // the glide comes first
            const float vy = ship.vy * 0.9f;
            ship.Update();
            if (torpedoSystem.count != before) {
                shots.push_back(cycle);
                const Torpedo& t = torpedoSystem.torpedoes[before];
                EXPECT_FLOAT_EQ(t.x, x);
                EXPECT_FLOAT_EQ(t.y, y);
                EXPECT_NEAR(t.vx, (player == 0 ? 20 : -20) + vx, 1e-4f);
                EXPECT_NEAR(t.vy, vy, 1e-4f);
                EXPECT_EQ(t.age, 0);
            }
        }
        EXPECT_EQ(shots, (std::vector<int>{0, 4, 8, 12})) << "player " << player;
    }
    // Straight after the start the first shot waits for the reload.
    SetUp();
    Hold(DIK_SPACE);
    // The count is checked before each update, so four updates pass without a shot and the fifth
    // fires.
    for (int cycle = 0; cycle < 5; ++cycle) {
        EXPECT_EQ(torpedoSystem.count, 0) << "cycle " << cycle;
        ship0.Update();
    }
    EXPECT_EQ(torpedoSystem.count, 1);
}

using ShipBump = Navrel;

TEST_F(ShipBump, CloseShipsArePushedApartAlongTheirLineAndMarkersPointAtEachOther) {
    struct Case {
        const char* name;
        float x1, y1, vx1, vy1;  // ship1, the one Collide is called on
        float x0, y0, vx0, vy0;  // ship0, the other
        float evx1, evy1, evx0, evy0;
        float aimX1, aimY1;  // ship1's marker; ship0's is the negation
    };
    // The push is a quarter of the summed speeds, along the line between the ships. On the
    // diagonal the offset (18, 24) is 30 long, giving the direction (0.6, 0.8) and a push of (3 +
    // 5) / 4 = 2: ship1 loses (1.2, 1.6) and ship0 gains it. The marker is that direction at
    // length 100, set even without a push.
    const Case cases[] = {
        {"30 apart, one resting, one at speed 4", 100, 200, 0, 0, 130, 200, 0, 4, -1, 0, 1, 4, 100, 0},
        {"30 apart on a diagonal, speeds 3 and 5", 100, 100, 3, 0, 118, 124, 0, -5, 1.8f, -1.6f, 1.2f, -3.4f,
         60, 80},
        {"exactly 50 apart: no push", 100, 200, 2, 0, 100, 250, 0, -2, 2, 0, 0, -2, 0, 100},
        {"far apart: no push", 500, 200, -3, 0, 100, 200, 3, 0, -3, 0, 3, 0, -100, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        ship1.x = c.x1, ship1.y = c.y1, ship1.vx = c.vx1, ship1.vy = c.vy1;
        ship0.x = c.x0, ship0.y = c.y0, ship0.vx = c.vx0, ship0.vy = c.vy0;
        ship1.Collide(ship0);
        EXPECT_NEAR(ship1.vx, c.evx1, 1e-4f) << c.name;
        EXPECT_NEAR(ship1.vy, c.evy1, 1e-4f) << c.name;
        EXPECT_NEAR(ship0.vx, c.evx0, 1e-4f) << c.name;
        EXPECT_NEAR(ship0.vy, c.evy0, 1e-4f) << c.name;
        EXPECT_NEAR(ship1.aimX, c.aimX1, 1e-3f) << c.name;
        EXPECT_NEAR(ship1.aimY, c.aimY1, 1e-3f) << c.name;
        EXPECT_NEAR(ship0.aimX, -c.aimX1, 1e-3f) << c.name;
        EXPECT_NEAR(ship0.aimY, -c.aimY1, 1e-3f) << c.name;
    }
}

TEST_F(ShipBump, ShipsAtOnePointAreNotPushedAndTheirMarkersStayOnThem) {
    // No distance means no direction, and dividing by it would put NaN into the speeds. The stale
    // 55 shows that the markers are set to 0 and not merely left alone.
    ship0.x = ship1.x = 300;
    ship0.y = ship1.y = 150;
    ship0.vx = 3;
    ship1.vy = -2;
    ship1.aimX = ship0.aimX = 55;  // last cycle's markers
    ship1.Collide(ship0);
    for (const Ship* ship : {&ship0, &ship1}) {
        EXPECT_EQ(ship->aimX, 0);
        EXPECT_EQ(ship->aimY, 0);
        EXPECT_FALSE(std::isnan(ship->vx) || std::isnan(ship->vy));
    }
    EXPECT_EQ(ship0.vx, 3);
    EXPECT_EQ(ship0.vy, 0);
    EXPECT_EQ(ship1.vx, 0);
    EXPECT_EQ(ship1.vy, -2);
}

TEST(ScreenPixel, TruncatesTowardZeroAndSendsWhatNoIntHoldsFarOffTheScreen) {
    struct Case {
        float position;
        int pixel;
    };
    // The result stops at 10,000,000 either way, so 1.0e9 is cut although an int could hold it.
    // Converting NaN or a float beyond int's range is undefined in C++, so these need an answer of
    // their own.
    const Case cases[] = {
        {0, 0},
        {799.9f, 799},
        {-0.5f, 0},
        {-3.7f, -3},
        {1.0e9f, 10000000},
        {-1.0e30f, -10000000},
        {INFINITY, 10000000},
        {-INFINITY, -10000000},
        {NAN, -10000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenPixel(c.position), c.pixel) << c.position;
    }
}

}  // namespace
