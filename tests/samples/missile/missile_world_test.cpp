// Skyrend's world, cycle by cycle without a window: the ground line, the cities' placing, charging and
// sinking, the launch formula, the choice of the firing city, impacts, splits, chain reactions,
// explosions, the table's limit, the new battle, and the controls' barrels and crosshair.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/windx.h"
#include "platform/crt/crt.h"
#include "samples/missile/missile_controls.h"
#include "samples/missile/missile_world.h"

// The world runs here without the engine's loop, so the callbacks the engine links do nothing.
void GameInit() {}
void GameRun() {}
void GameDraw() {}

namespace {

// A fresh 800 x 600 world with seeded colours and no missiles.
class MissileWorld : public ::testing::Test {
  protected:
    // The world is global state, so this is also called by hand between the cases of one test. The
    // seed, field size and ground line are set before InitCities, which places and colours the
    // cities from them. With zero barrels a shot starts at the city's own x and y. The engine's
    // Tesmar state is not reset here, so a test that changes it must allow for later tests.
    void SetUp() override {
        crt::srand(7);
        fieldWidth = 800;
        fieldHeight = 600;
        groundY = GroundLine(fieldHeight);
        missileCount = 0;
        helpFade = 0.0f;
        paused = false;
        InitCities();
        for (City& city : cities) {
            city.barrelDx = 0;
            city.barrelDy = 0;
        }
    }

    // The remaining fields are zero, and a blast of zero is what marks a missile as still flying.
    static Missile Enemy(float x, float y, float vx, float vy, float maxBlast) {
        Missile enemy{};
        enemy.x = x;
        enemy.y = y;
        enemy.vx = vx;
        enemy.vy = vy;
        enemy.owner = EnemyOwner;
        enemy.maxBlast = maxBlast;
        return enemy;
    }

    static Missile Burst(float x, float y, float blast, float maxBlast) {
        Missile burst = Enemy(x, y, 0.0f, 0.0f, maxBlast);
        burst.blast = blast;
        return burst;
    }

    // There is no check for room: the caller must keep the count within MaxMissiles.
    static void Add(const Missile& missile) { missiles[missileCount++] = missile; }

    // Cycles of UpdateMissiles until slot `i` no longer flies (or `limit` passes).
    static int CyclesUntilBurst(int i, int limit) {
        // Slot `i` must keep the same missile throughout: when a burst ends, the last missile is
        // moved into its slot. A return of -1 means the limit passed with no burst.
        for (int cycle = 1; cycle <= limit; ++cycle) {
            UpdateMissiles();
            if (missiles[i].blast != 0.0f) {
                return cycle;
            }
        }
        return -1;
    }
};

// The values fit a factor of 0.9 held in single precision, a hair below nine tenths: 600 times it
// is about 539.99999, which truncates to 539. Rounding the product to single precision first would
// give 540.
TEST_F(MissileWorld, GroundLineTruncatesTheFullPrecisionProduct) {
    const struct {
        int height;
        int ground;
    } cases[] = {{600, 539}, {480, 431}, {768, 691}, {1000, 899}, {10, 8}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GroundLine(c.height), c.ground) << "height " << c.height;
    }
}

TEST_F(MissileWorld, CitiesStandInAnArchOfSizesWithColoursSummingToAbout512) {
    const int expectedSizes[CityCount] = {42, 50, 55, 57, 55, 50, 42};
    for (const int width : {800, 640, 1024}) {
        fieldWidth = width;
        InitCities();
        for (int i = 0; i < CityCount; ++i) {
            const City& city = cities[i];
            SCOPED_TRACE(testing::Message() << "width " << width << " city " << i);
            // Seven cities divide the width into eight equal parts: at 800 they stand at 100, 200
            // and so on to 700. The height is unchanged, so y stays at 539 for all three widths.
            EXPECT_EQ(city.x, (i + 1) * width / 8);
            EXPECT_EQ(city.y, 539);
            EXPECT_EQ(city.size, expectedSizes[i]);
            EXPECT_EQ(city.health, 1.0f);
            EXPECT_EQ(city.charge, 0.0f);
            CornerColors color = city.color;
            const int channels[3] = {color.R(0), color.G(0), color.B(0)};
            const int sum = channels[0] + channels[1] + channels[2];
            // The range leaves room for each of the three channels to lose a fraction when made
            // whole.
            EXPECT_GE(sum, 509);
            EXPECT_LE(sum, 512);
            EXPECT_EQ(color.A(0), 255);
            for (int corner = 1; corner < 4; ++corner) {
                EXPECT_EQ(color.R(corner), channels[0]);
                EXPECT_EQ(color.B(corner), channels[2]);
            }
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_LE(channels[channel], channels[city.dominant]);
            }
        }
    }
}

TEST_F(MissileWorld, NewColoursComeWithEveryPlacing) {
    InitCities();
    CornerColors first = cities[0].color;
    InitCities();
    CornerColors second = cities[0].color;
    EXPECT_FALSE(first.R(0) == second.R(0) && first.G(0) == second.G(0) && first.B(0) == second.B(0));
}

TEST_F(MissileWorld, LaunchVelocityPeaksAtTheTarget) {
    // Peaking 200 pixels up needs vy squared = 2 * gravity * 200 = 12, with gravity 0.03. The
    // climb lasts 3.464 / 0.03, about 115.5 cycles, so covering 100 pixels sideways in that time
    // takes a vx of about 0.866.
    const Vector2F v = LaunchVelocity(100, -200);
    EXPECT_FLOAT_EQ(v.y, -std::sqrt(12.0f));
    EXPECT_FLOAT_EQ(v.x, -100 * gravity / v.y);
    // Left of the start the shot goes left; level with it there is no path at all.
    EXPECT_LT(LaunchVelocity(-50, -200).x, 0.0f);
    // With no height to climb vy would be zero, and the formula for vx divides by it; a zero
    // velocity is returned instead.
    const Vector2F level = LaunchVelocity(40, 0);
    EXPECT_EQ(level.x, 0.0f);
    EXPECT_EQ(level.y, 0.0f);
}

TEST_F(MissileWorld, AShotBurstsAtTheCrosshairsHeight) {
    City& city = cities[3];
    city.charge = 1.0f;
    ASSERT_TRUE(FireShot(city.x + 100, city.y - 200));
    ASSERT_EQ(missileCount, 1);
    EXPECT_FLOAT_EQ(missiles[0].vy, -std::sqrt(12.0f));
    EXPECT_EQ(missiles[0].owner, 3);
    EXPECT_GE(missiles[0].maxBlast, 64.0f);
    EXPECT_LE(missiles[0].maxBlast, 96.0f);
    EXPECT_EQ(missiles[0].colorIndex, city.dominant);
    const int cycles = CyclesUntilBurst(0, 400);
    // The shot bursts at its peak, 3.464 / 0.03 = 115.5 cycles after launch. By then it has
    // drifted about 100 pixels, which is why it ends at the crosshair in x as well as in y.
    EXPECT_NEAR(cycles, 115, 1);
    EXPECT_NEAR(missiles[0].x, city.x + 100, 2.0f);
    EXPECT_NEAR(missiles[0].y, city.y - 200, 2.0f);
    EXPECT_EQ(missiles[0].blast, 1.5f);
}

TEST_F(MissileWorld, AShotLeavesFromTheBarrelTip) {
    City& city = cities[2];
    city.charge = 1.0f;
    city.barrelDx = 30;
    city.barrelDy = -70;
    // Measured from the barrel tip the target is again 100 across and 200 up, so vy matches that
    // of a shot from the base in the test above. Measuring from the city would give a faster
    // launch.
    ASSERT_TRUE(FireShot(city.x + 130, city.y - 270));
    EXPECT_EQ(missiles[0].x, static_cast<float>(city.x + 30));
    EXPECT_EQ(missiles[0].y, static_cast<float>(city.y - 70));
    EXPECT_FLOAT_EQ(missiles[0].vy, -std::sqrt(12.0f));
}

TEST_F(MissileWorld, TheNearestChargedLivingCityFires) {
    // At this width the cities stand at 100 to 700 in steps of 100. Aiming at 470 picks city 4, 30
    // pixels away at 500; aiming at 150 is 50 pixels from both city 0 and city 1, and the lower
    // index wins.
    const struct {
        const char* name;
        std::initializer_list<int> charged;
        std::initializer_list<int> dead;
        int aimX;
        int fires;
    } cases[] = {
        {"none charged", {}, {}, 400, -1},
        {"the only charged one, far off", {6}, {}, 100, 6},
        {"the nearest of several", {1, 4, 5}, {}, 470, 4},
        {"a tie keeps the lower index", {0, 1}, {}, 150, 0},
        {"a dead city is passed over", {2, 3}, {3}, 400, 2},
        {"all charged ones dead", {5}, {5}, 600, -1},
    };
    for (const auto& c : cases) {
        SetUp();
        for (const int i : c.charged) {
            cities[i].charge = 1.0f;
        }
        for (const int i : c.dead) {
            cities[i].health = 0.0f;
        }
        EXPECT_EQ(NearestCity(c.aimX, true), c.fires) << c.name;
        EXPECT_EQ(FireShot(c.aimX, 200), c.fires != -1) << c.name;
        EXPECT_EQ(missileCount, c.fires != -1 ? 1 : 0) << c.name;
        if (c.fires != -1) {
            EXPECT_EQ(missiles[0].owner, c.fires) << c.name;
            // The price is 72 / size and the largest city is 57, so a full charge of 1 drops below
            // zero in every case.
            EXPECT_LT(cities[c.fires].charge, 0.0f) << c.name;
        }
    }
    // Without the charge rule the nearest living city counts.
    SetUp();
    EXPECT_EQ(NearestCity(380, false), 3);
}

TEST_F(MissileWorld, AShotCostsMoreThanAFullChargeDependingOnSize) {
    const struct {
        int city;
        int size;
        int cyclesToRecharge;
    } cases[] = {{3, 57, 253}, {0, 42, 343}, {1, 50, 288}};
    for (const auto& c : cases) {
        SetUp();
        City& city = cities[c.city];
        ASSERT_EQ(city.size, c.size);
        city.charge = 1.0f;
        ASSERT_TRUE(FireShot(city.x, 100));
        // Charging adds 0.005 a cycle. Size 57 pays 72 / 57 = 1.263 and needs 253 cycles to be
        // full again; size 42 pays 1.714 and needs 343. Bigger cities therefore fire more often.
        EXPECT_FLOAT_EQ(city.charge, 1.0f - 72.0f / c.size);
        int cycles = 0;
        while (city.charge < 1.0f && cycles < 1000) {
            UpdateCities();
            ++cycles;
        }
        EXPECT_NEAR(cycles, c.cyclesToRecharge, 1) << "size " << c.size;
    }
}

TEST_F(MissileWorld, CitiesChargeFullyInAbout200Cycles) {
    int cycles = 0;
    while (cities[0].charge < 1.0f && cycles < 1000) {
        UpdateCities();
        ++cycles;
    }
    EXPECT_NEAR(cycles, 200, 1);
    // Exact equality holds because the charge stops at 1 instead of overshooting on the last step.
    EXPECT_EQ(cities[0].charge, 1.0f);
    for (const City& city : cities) {
        EXPECT_EQ(city.charge, 1.0f);
    }
}

TEST_F(MissileWorld, AnEnemyLandingNearACityHitsIt) {
    // For a city of size 50 the reach is 75 pixels, the limit itself excluded: 74.5 hits and 75
    // does not.
    const struct {
        float offset;
        bool hits;
    } cases[] = {{60.0f, true}, {-60.0f, true}, {74.5f, true}, {75.0f, false}, {80.0f, false}};
    for (const auto& c : cases) {
        SetUp();
        // With its neighbours gone, city 1 is the nearest living one on either side.
        cities[0].health = 0.0f;
        cities[2].health = 0.0f;
        City& city = cities[1];
        city.size = 50;
        // Half a pixel above the ground and falling one pixel a cycle, the enemy lands within the
        // single pass below.
        Add(Enemy(static_cast<float>(city.x) + c.offset, static_cast<float>(groundY) - 0.5f, 0.0f, 1.0f,
                  100.0f));
        UpdateMissiles();
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        EXPECT_NE(missiles[0].blast, 0.0f);
        EXPECT_EQ(city.health, c.hits ? 0.9f : 1.0f);
        ASSERT_EQ(missileCount, c.hits ? 2 : 1);
        if (c.hits) {
            // The city blast rises from the base and was grown in the same pass that added it.
            const Missile& blast = missiles[1];
            EXPECT_EQ(blast.owner, 1);
            EXPECT_EQ(blast.x, static_cast<float>(city.x));
            EXPECT_FLOAT_EQ(blast.y, city.y - 2.5f + gravity);
            // The blast starts at 3, and one step of growth adds maxBlast / 5 / blast + 0.01: 28 /
            // 3 + 0.01 = 9.34, giving 12.34. Dividing by the current blast makes growth slow down
            // as the burst widens.
            EXPECT_FLOAT_EQ(blast.blast, 3.0f + 140.0f / 5.0f / 3.0f + 0.01f);
            EXPECT_EQ(blast.maxBlast, 140.0f);
            EXPECT_EQ(blast.colorIndex, city.dominant);
            EXPECT_EQ(blast.spin, 0.0f);
        }
    }
}

// 115 steps of 0.01 from 0.9 in single precision leave the health a hair above -0.25: one more
// cycle ends it.
TEST_F(MissileWorld, AHitCitySinksFor116CyclesAndFiresWhileAlive) {
    City& city = cities[4];
    city.health = 0.9f;
    city.charge = 1.0f;
    EXPECT_TRUE(FireShot(city.x, 100));
    int cycles = 0;
    bool firedBelowZero = false;
    while (city.health > -0.25f && cycles < 1000) {
        UpdateCities();
        ++cycles;
        if (city.health <= 0.0f) {
            // A full charge rules out an empty gun as the reason for a refusal. The other cities
            // start at zero and gain about 0.58 in 116 cycles, so none of them can fire in this
            // one's place.
            city.charge = 1.0f;
            firedBelowZero = firedBelowZero || FireShot(city.x, 100);
        }
    }
    EXPECT_EQ(cycles, 116);
    EXPECT_FALSE(firedBelowZero);
    // Gone: the health stays where it is.
    const float gone = city.health;
    UpdateCities();
    EXPECT_EQ(city.health, gone);
}

TEST_F(MissileWorld, TheLastCityGoneStartsANewBattle) {
    for (City& city : cities) {
        city.health = -0.3f;
    }
    cities[2].health = -0.2f;
    Add(Enemy(100, 100, 0, 1, 100));
    Add(Burst(300, 100, 10, 100));
    // City 2 sinks by 0.01 to about -0.21, still above the limit, and one standing city is enough
    // to hold back the new battle.
    UpdateCities();
    EXPECT_EQ(missileCount, 2) << "city 2 still stands above -0.25";
    EXPECT_EQ(helpFade, 0.0f);
    // Exactly -0.25 already counts as gone. With no city left, the pass clears the missiles, shows
    // the help again and places new cities.
    cities[2].health = -0.25f;
    UpdateCities();
    EXPECT_EQ(missileCount, 0);
    EXPECT_EQ(helpFade, 1.0f);
    for (const City& city : cities) {
        EXPECT_EQ(city.health, 1.0f);
        EXPECT_EQ(city.charge, 0.0f) << "the new cities are placed after this cycle's charging";
    }
}

TEST_F(MissileWorld, YoungBurstsSetOffMissilesAndChain) {
    // A shot rising through a young burst explodes there, far below its peak at y 100.
    cities[3].charge = 1.0f;
    ASSERT_TRUE(FireShot(400, 100));
    // The burst's lower edge is at y 500, 39 pixels above the city. The shot leaves at sqrt(2 *
    // 0.03 * 439), about 5.1 pixels a cycle, and so meets it in about eight cycles.
    Add(Burst(400, 470, 30, 100));
    const int cycles = CyclesUntilBurst(0, 200);
    EXPECT_GT(cycles, 0);
    EXPECT_LT(cycles, 20);
    EXPECT_GT(missiles[0].y, 400.0f);

    // An enemy inside an old burst (past 87.5 percent of its size) flies on.
    SetUp();
    Add(Enemy(200, 200, 0, 0.5f, 100));
    Add(Burst(200, 200, 88, 100));
    UpdateMissiles();
    EXPECT_EQ(missiles[0].blast, 0.0f);

    // A chain: the first burst sets off the second enemy, whose burst then reaches the third, which
    // the first burst never reaches while it can still set anything off (52.5 pixels).
    SetUp();
    // The first burst already covers the second missile, 15 pixels away, but the third is 70 away.
    // From the second it is 55, within the 87.5 pixels at which a burst of 100 stops setting
    // others off; growing that far takes about 75 cycles, which fits the limit of 100.
    Add(Burst(100, 200, 20, 60));
    Add(Enemy(115, 200, 0, 0, 100));
    Add(Enemy(170, 200, 0, 0, 100));
    int chainCycles = 0;
    while (missiles[2].blast == 0.0f && chainCycles < 100) {
        UpdateMissiles();
        ++chainCycles;
    }
    EXPECT_NE(missiles[1].blast, 0.0f);
    EXPECT_NE(missiles[2].blast, 0.0f);
    EXPECT_GT(chainCycles, 1);
    EXPECT_LT(chainCycles, 100);
}

TEST_F(MissileWorld, AnEnemyBurstOfRadius80LastsAbout200Cycles) {
    Add(Burst(300, 300, 1.5f, 80));
    int cycles = 0;
    while (missileCount == 1 && cycles < 1000) {
        UpdateMissiles();
        ++cycles;
    }
    // Growth is about 16 / blast a cycle for a maximum of 80, so the time to reach full size is
    // near 80 * 80 / (2 * 16) = 200 cycles.
    EXPECT_GT(cycles, 180);
    EXPECT_LT(cycles, 220);
}

TEST_F(MissileWorld, AnEndedBurstTakesTheLastMissileWhichMovesNextPass) {
    Add(Burst(100, 100, 99.9f, 100));
    Add(Enemy(300, 50, 0, 1, 100));
    Add(Enemy(500, 50, 0, 1, 100));
    // The burst grows by about 0.21 from 99.9, passes its maximum and is dropped. The last missile
    // fills slot 0 so the table stays without gaps, which means neither order nor index is stable
    // across a pass.
    UpdateMissiles();
    ASSERT_EQ(missileCount, 2);
    EXPECT_EQ(missiles[0].x, 500.0f);
    EXPECT_EQ(missiles[0].y, 50.0f) << "the moved missile is not updated in the pass that moved it";
    EXPECT_EQ(missiles[1].y, 51.0f);
}

TEST_F(MissileWorld, NothingIsAddedToAFullTable) {
    for (int i = 0; i < MaxMissiles; ++i) {
        Add(Burst(700, 100, 10, 100));
    }
    cities[3].charge = 1.0f;
    EXPECT_FALSE(FireShot(400, 100));
    // A refused shot must not cost anything: the charge is taken only when a missile was really
    // added.
    EXPECT_EQ(cities[3].charge, 1.0f);
    SpawnEnemy();
    EXPECT_EQ(missileCount, MaxMissiles);
    // An enemy landing on a city still hits it, but its city blast finds no room.
    City& city = cities[1];
    missiles[MaxMissiles - 1] = Enemy(static_cast<float>(city.x), static_cast<float>(groundY), 0, 1, 100);
    UpdateMissiles();
    EXPECT_EQ(city.health, 0.9f);
    EXPECT_EQ(missileCount, MaxMissiles);
    // Splits find no room either, however many cycles the enemies fly.
    for (int i = 0; i < MaxMissiles; ++i) {
        // These enemies have no speed, so none lands or bursts and no slot comes free during the
        // 50 cycles.
        missiles[i] = Enemy(100 + i, 10, 0, 0, 100);
    }
    for (int cycle = 0; cycle < 50; ++cycle) {
        UpdateMissiles();
    }
    EXPECT_EQ(missileCount, MaxMissiles);
}

TEST_F(MissileWorld, EnemiesSplitNowAndThenIntoSimilarMissiles) {
    // A fixed seed makes the number of splits and their speeds the same on every run; the bounds
    // below depend on it.
    crt::srand(11);
    for (int i = 0; i < 20; ++i) {
        // At 0.001 pixels a cycle the originals sink 0.4 pixels in 400 cycles, so none lands and
        // leaves the table while splits are counted.
        Add(Enemy(100 + 30 * i, 10, 0.2f, 0.001f, 100));
    }
    for (int cycle = 0; cycle < 400; ++cycle) {
        UpdateMissiles();
    }
    // 8000 missile cycles at odds of 1 in 2048, with copies splitting too: a few splits.
    EXPECT_GT(missileCount, 20);
    EXPECT_LT(missileCount, 40);
    for (int i = 20; i < missileCount; ++i) {
        EXPECT_EQ(missiles[i].owner, EnemyOwner);
        EXPECT_EQ(missiles[i].blast, 0.0f);
        // A copy made straight from an original keeps 0.75 to 1.25 of its vy. Its vx lies between
        // 0.05 and 0.375, and the 1e-6 allows for rounding at the edges.
        EXPECT_GT(missiles[i].vy, 0.00075f - 1e-6f);
        EXPECT_LT(missiles[i].vy, 0.00125f + 1e-6f);
        EXPECT_GT(missiles[i].vx, (0.2f - 0.1f) * 0.5f - 1e-6f);
        EXPECT_LT(missiles[i].vx, (0.2f + 0.1f) * 1.25f + 1e-6f);
    }
}

TEST_F(MissileWorld, EnemiesComeEvery160CyclesDriftingTowardTheMiddle) {
    // A spawn comes when totalCycles leaves 159 on division by 160: 159, 319 and 1599 do, while 0
    // and 160 do not. The cities have no charge after SetUp, so no shot can add to the count.
    const struct {
        int totalCycles;
        bool spawns;
    } cases[] = {{0, false}, {158, false}, {159, true}, {160, false}, {319, true}, {1599, true}};
    for (const auto& c : cases) {
        SetUp();
        Tesmar.totalCycles = c.totalCycles;
        FireAndSpawn();
        EXPECT_EQ(missileCount, c.spawns ? 1 : 0) << "cycle " << c.totalCycles;
    }
    // SetUp leaves the engine's cycle count alone, so it is put back by hand.
    Tesmar.totalCycles = 0;
    SetUp();
    int left = 0;
    int right = 0;
    for (int i = 0; i < 200; ++i) {
        SpawnEnemy();
    }
    // Counting by missileCount rather than 200 keeps this right if the table fills before all the
    // spawns are made.
    for (int i = 0; i < missileCount; ++i) {
        const Missile& enemy = missiles[i];
        EXPECT_GE(enemy.x, 32.0f);
        EXPECT_LE(enemy.x, 768.0f);
        EXPECT_EQ(enemy.y, 0.0f);
        EXPECT_GE(enemy.vy, 0.3f);
        EXPECT_LE(enemy.vy, 1.0f);
        EXPECT_LE(std::fabs(enemy.vx), 1.5f * enemy.vy + 1e-6f);
        EXPECT_GE(enemy.maxBlast, 80.0f);
        EXPECT_LE(enemy.maxBlast, 128.0f);
        // The middle of the field is x 400: enemies to its right may drift left or fall straight,
        // the others right or straight.
        if (enemy.x > 400.0f) {
            EXPECT_LE(enemy.vx, 0.0f);
            ++right;
        } else {
            EXPECT_GE(enemy.vx, 0.0f);
            ++left;
        }
    }
    EXPECT_GT(left, 50);
    EXPECT_GT(right, 50);
}

// ---- the controls ----

// The mouse as the engine sees it: game size equal to the view, pointer at (x, y).
void PlaceMouse(int x, int y) {
    Tesmar.gameWidth = Tesmar.viewWidth = 800;
    Tesmar.gameHeight = Tesmar.viewHeight = 600;
    Tesmar.mouseX = x;
    Tesmar.mouseY = y;
}

TEST_F(MissileWorld, BarrelsGrowWithTheChargeAlongTheLaunchDirection) {
    PlaceMouse(500, 239);
    cities[3].charge = 1.0f;  // size 57
    cities[0].charge = 0.0f;  // size 42
    cities[1].charge = 0.5f;  // size 50
    AimTurrets();
    const auto length = [](const City& city) { return std::hypot(city.barrelDx, city.barrelDy); };
    // A full barrel is 1.5 times the city's size, and the charge scales it: 57 * 1.5 = 85.5 here,
    // and 50 * 1.5 * 0.5 = 37.5 for city 1 below. The tolerance leaves room for whole-pixel ends.
    EXPECT_NEAR(length(cities[3]), 85.5, 1.5);
    EXPECT_EQ(cities[0].barrelDx, 0);
    EXPECT_EQ(cities[0].barrelDy, 0);
    EXPECT_NEAR(length(cities[1]), 37.5, 1.5);
    // Along the launch velocity toward the crosshair: up and to the right of city 3 (x 400).
    const Vector2F v = LaunchVelocity(100, 239 - 539);
    // The barrel follows the lobbed launch and not the straight line to the crosshair: v is about
    // (0.71, -4.24), a sideways share of 0.16, where the straight line would have 0.32.
    EXPECT_NEAR(cities[3].barrelDx / length(cities[3]), v.x / std::hypot(v.x, v.y), 0.02);
    EXPECT_LT(cities[3].barrelDy, 0);
}

TEST_F(MissileWorld, PauseFlipsOnPAndTheHelpFadesOutIn200Cycles) {
    // 0x80 is the bit DirectInput sets for a key that is down. Each call that finds it set flips
    // the pause, so two calls bring it back, and a call with the key up changes nothing.
    Tesmar.keyState[DIK_P] = 0x80;
    TogglePause();
    EXPECT_TRUE(paused);
    TogglePause();
    EXPECT_FALSE(paused);
    Tesmar.keyState[DIK_P] = 0;
    TogglePause();
    EXPECT_FALSE(paused);

    helpFade = 1.0f;
    int cycles = 0;
    while (helpFade > 0.0f && cycles < 1000) {
        FadeHelp();
        ++cycles;
    }
    // The help loses 0.005 a cycle and stops at exactly zero, without going negative.
    EXPECT_NEAR(cycles, 200, 1);
    EXPECT_EQ(helpFade, 0.0f);
}

}  // namespace
