// The fountain's arithmetic, cycle by cycle: the floor's shape and tiles, births, gravity, bounces
// and deaths, the layer keys, the orbit camera's spin and zoom, and the glow's fade.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/windx.h"
#include "platform/crt/crt.h"
#include "samples/particles/fountain.h"

namespace {

// Every global of the fountain back at its start, and the engine's cycle count and input cleared.
class Fountain : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the counts go back to zero. The slots of particles and floorTiles keep what an
        // earlier test left in them, so a test that depends on a slot's contents has to write the
        // slot itself.
        particleCount = 0;
        tileCount = 0;
        for (bool& layer : layers) {
            layer = false;
        }
        glowLevel = 0;
        spin = 100;
        distance = 100;
        zoom = 2000;
        elevation = 15;
        azimuth = 0;
        Tesmar.totalCycles = 0;
        Tesmar.mouseState = {};
        for (uint8_t& key : Tesmar.keyState) {
            key = 0;
        }
    }

    // Appends a live particle without SpawnParticle, so neither the random generator nor the cycle
    // count plays a part. The slot is reset first, leaving velocity as the one value set here; the
    // returned reference points into particles, which lets a test adjust age, head or trail in
    // place before it calls MoveParticles.
    static Particle& Born(const Vector3F& velocity) {
        Particle& p = particles[particleCount++];
        p = Particle();
        p.velocity = velocity;
        return p;
    }
};

TEST_F(Fountain, FloorIsADishLowestAtRadiusFiftyAndRisingToFiftyAtTheRim) {
    struct Case {
        Vector3F point;
        float height;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},
        {{50, 0, 0}, -6.25f},
        {{0, -50, 0}, -6.25f},
        {{100, 0, 0}, 50},
        {{0, 100, 7}, 50},                                       // z does not count
        {{30, 40, 0}, -12.5f + 0.000001f * (810000 + 2560000)},  // x^4 + y^4, not r^4
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(FloorHeight(c.point), c.height, 1e-4f) << c.point.x << ", " << c.point.y;
    }
    // FloorPoint takes a radius and an angle in degrees, so 90 degrees lies on the y axis. x needs
    // a tolerance because the cosine of 90 degrees does not come out as exactly zero in floating
    // point.
    const Vector3F p = FloorPoint(50, 90);
    EXPECT_NEAR(p.x, 0, 1e-4f);
    EXPECT_NEAR(p.y, 50, 1e-4f);
    EXPECT_NEAR(p.z, -6.25f, 1e-3f);
}

TEST_F(Fountain, FloorIsFiveRingsOfTwelveSectorsFadingOutwards) {
    BuildFloor();
    ASSERT_EQ(tileCount, 60);
    // Each pair is the shade at a ring's inner and outer edge. A ring's outer shade equals the
    // next ring's inner one, so neighbouring rings meet without a visible step.
    const int rings[5][2] = {{255, 204}, {204, 153}, {153, 102}, {102, 51}, {51, 0}};
    for (int ring = 0; ring < 5; ++ring) {
        const FloorTile& tile = floorTiles[ring * 12 + 5];
        for (int corner = 0; corner < 4; ++corner) {
            // Corners 0 and 1 lie on the inner edge and 2 and 3 on the outer, so corner / 2 picks
            // the edge.
            const int shade = rings[ring][corner / 2];
            EXPECT_EQ(tile.colors.R(corner), shade) << ring << "/" << corner;
            EXPECT_EQ(tile.colors.G(corner), shade / 2) << ring << "/" << corner;
            EXPECT_EQ(tile.colors.B(corner), 255) << ring << "/" << corner;
            EXPECT_EQ(tile.colors.A(corner), shade) << ring << "/" << corner;
        }
    }
    // Tile 13: ring 1 (radius 20 to 40), sector 1 (30 to 60 degrees), inner edge first.
    const FloorTile& tile = floorTiles[13];
    const Vector3F expected[4] = {FloorPoint(20, 30), FloorPoint(20, 60), FloorPoint(40, 30),
                                  FloorPoint(40, 60)};
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_FLOAT_EQ(tile.corners[corner].x, expected[corner].x);
        EXPECT_FLOAT_EQ(tile.corners[corner].y, expected[corner].y);
        EXPECT_FLOAT_EQ(tile.corners[corner].z, expected[corner].z);
    }
    BuildFloor();  // a full floor takes no more tiles
    EXPECT_EQ(tileCount, 60);
}

TEST_F(Fountain, AParticleIsBornOnEvenCyclesUntilFiftyLive) {
    crt::srand(1234);
    // The draws are made in the order z, y, x because SpawnParticle has to consume the generator
    // in that order; seeding again with the same number then replays them. z has a range of its
    // own, so a changed order would alter the values.
    const float z = Tesmar.GetRandomFloat(0.25f, 2);
    const float y = Tesmar.GetRandomFloat(-1, 1);
    const float x = Tesmar.GetRandomFloat(-1, 1);
    crt::srand(1234);
    particles[0].trail[7] = Vector3F(5, 5, 5);  // left over from an earlier particle
    particles[0].head = 7;
    particles[0].age = 60;
    SpawnParticle();
    ASSERT_EQ(particleCount, 1);
    const Particle& p = particles[0];
    EXPECT_FLOAT_EQ(p.velocity.x, x);
    EXPECT_FLOAT_EQ(p.velocity.y, y);
    EXPECT_FLOAT_EQ(p.velocity.z, z);
    EXPECT_EQ(p.age, 0);
    EXPECT_EQ(p.head, 0);
    for (const Vector3F& point : p.trail) {
        EXPECT_EQ(point.Length(), 0);
    }

    Tesmar.totalCycles = 1;
    SpawnParticle();
    EXPECT_EQ(particleCount, 1) << "odd cycle";
    Tesmar.totalCycles = 2;
    // Cycle 2 is even, so only the full array can prevent this birth.
    particleCount = MaxParticles;
    SpawnParticle();
    EXPECT_EQ(particleCount, MaxParticles) << "full";
}

TEST_F(Fountain, GravityActsBeforeTheMoveAndTheTrailRingAdvances) {
    Particle& p = Born({1, 0, 1});
    // Head 31 is the ring's last index, so the move must wrap to 0. Gravity takes 0.05 from the
    // velocity first: 1 becomes 0.95 and z goes from 20 to 20.95. Moving first would give 21.
    p.head = 31;
    p.trail[31] = Vector3F(2, 0, 20);
    MoveParticles();
    EXPECT_EQ(p.head, 0);
    EXPECT_FLOAT_EQ(p.velocity.z, 0.95f);
    EXPECT_FLOAT_EQ(p.trail[0].x, 3);
    EXPECT_FLOAT_EQ(p.trail[0].z, 20.95f);
    EXPECT_EQ(p.age, 1);
}

TEST_F(Fountain, AParticleBelowTheFloorIsMirroredUpAndLosesSpeed) {
    // At (50, 0) the floor is at -6.25; with gravity the step goes from -6.3 to -7.3, mirrored to -5.2.
    Particle& p = Born({0, 0, -0.95f});
    p.trail[0] = Vector3F(50, 0, -6.3f);
    MoveParticles();
    EXPECT_NEAR(p.trail[1].z, -5.2f, 1e-4f);
    // Gravity had brought the speed to -1; the bounce turns it upwards and leaves 0.6 of it.
    EXPECT_NEAR(p.velocity.z, 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(p.trail[1].x, 50);
    EXPECT_FLOAT_EQ(p.velocity.x, 0);
}

TEST_F(Fountain, ADyingParticleIsReplacedByTheLastWhichWaitsForTheNextCycle) {
    Born({0, 0, 0}).age = 100;  // dies this cycle
    Born({0, 0, 0}).age = 10;
    Particle& last = Born({1, 0, 0});
    last.age = 20;
    // Slot 0 dies and receives the particle from slot 2, and the loop goes on with slot 1. The
    // moved particle therefore keeps age 20 and head 0 this cycle, while slot 1 ages from 10 to
    // 11.
    MoveParticles();
    ASSERT_EQ(particleCount, 2);
    EXPECT_EQ(particles[0].age, 20) << "the last particle took slot 0";
    EXPECT_EQ(particles[0].head, 0) << "and was not moved again";
    EXPECT_EQ(particles[1].age, 11);
}

TEST_F(Fountain, KeysOneToFiveInvertTheirLayers) {
    layers[LayerFloor] = true;
    // DirectInput marks a held key by the high bit of its state byte.
    Tesmar.keyState[DIK_1] = 0x80;
    Tesmar.keyState[DIK_5] = 0x80;
    Tesmar.keyState[DIK_6] = 0x80;  // no sixth layer
    ToggleLayers();
    EXPECT_FALSE(layers[LayerFloor]);
    EXPECT_FALSE(layers[LayerSprites]);
    EXPECT_TRUE(layers[LayerGlow]);
}

TEST_F(Fountain, MouseSpinsAndZoomsTheCameraWithinItsLimits) {
    struct Case {
        const char* name;
        float spinBefore, zoomBefore;
        int dx, dy, dz;
        float spinAfter, zoomAfter;
    };
    // Decay comes before the mouse: spin keeps 0.95 and zoom 0.99 of its value, then x adds 0.02 a
    // unit to spin, y adds 0.2 a unit to zoom, and the wheel is subtracted whole. Zoom 100 with y
    // 50 gives 99 + 10 = 109; zoom -70 with wheel 120 gives -69.3 - 120 = -189.3, which is held at
    // -75.
    const Case cases[] = {
        {"no mouse: both decay", 100, 2000, 0, 0, 0, 95, 1980},
        {"x movement spins", 0, 0, 100, 0, 0, 2, 0},
        {"y movement zooms out", 0, 100, 0, 50, 0, 0, 109},
        {"wheel away zooms in", 0, 100, 0, 0, 120, 0, -21},
        {"zoom stops at -75", 0, -70, 0, 0, 120, 0, -75},
        {"zoom stops at 2000", 0, 2000, 0, 500, 0, 0, 2000},
    };
    for (const Case& c : cases) {
        spin = c.spinBefore;
        zoom = c.zoomBefore;
        azimuth = 10;
        Tesmar.mouseState.lX = c.dx;
        Tesmar.mouseState.lY = c.dy;
        Tesmar.mouseState.lZ = c.dz;
        UpdateCamera();
        EXPECT_FLOAT_EQ(spin, c.spinAfter) << c.name;
        EXPECT_FLOAT_EQ(zoom, c.zoomAfter) << c.name;
        // The azimuth advances by the already updated spin plus a constant 0.5, so the camera
        // keeps turning when spin is zero. The first case ends at 10 + 95 + 0.5 = 105.5.
        EXPECT_FLOAT_EQ(azimuth, 10 + c.spinAfter + 0.5f) << c.name;
    }
}

// The expected elevation is 30 + 15 * sin(cycles) in degrees, and the distance 150 + 50 *
// sin(cycles / 2) plus the glow term. At cycle 270 with glow 128 that is 15 degrees and about
// 185.36 + 163, since 128^2 / 100 drops its fraction.
TEST_F(Fountain, CameraOrbitsAtTheOscillatingElevationAndDistancePlusZoomAndGlow) {
    struct Case {
        int cycles;
        int glow;
        float elevation, distance;
    };
    // zoom 0 after the decay of 0; the glow term is an integer division: 127^2 / 100 = 161.
    const Case cases[] = {{0, 0, 30, 150},
                          {90, 0, 45, 150 + 50 * std::sin(45 * 0.017453292f)},
                          {180, 127, 30, 200 + 161},
                          {270, 128, 15, 150 + 50 * std::sin(135 * 0.017453292f) + 163}};
    for (const Case& c : cases) {
        spin = 0;
        zoom = 0;
        azimuth = 0;
        glowLevel = c.glow;
        Tesmar.totalCycles = c.cycles;
        UpdateCamera();
        EXPECT_NEAR(elevation, c.elevation, 1e-3f) << c.cycles;
        EXPECT_NEAR(distance, c.distance, 1e-3f) << c.cycles;
        const Vector3F eye = camera.GetPosition();
        // The eye's distance from the origin and its angle above the xy plane do not depend on the
        // azimuth, so the 0.5 degrees added by UpdateCamera does not disturb these checks.
        EXPECT_NEAR(eye.Length(), c.distance, 1e-2f) << c.cycles;
        EXPECT_NEAR(std::asin(eye.z / eye.Length()) / 0.017453292f, c.elevation, 1e-2f) << c.cycles;
    }
}

TEST_F(Fountain, GlowFadesInOverTheCyclesItIsOnAndOutWhenOff) {
    layers[LayerGlow] = true;
    // The level rises by one a call, so it is 64 after the call with i at 63. The remaining calls
    // run past MaxGlowLevel to show that it stops there; if that limit is raised above 200, this
    // loop has to grow with it.
    for (int i = 0; i < 200; ++i) {
        UpdateGlow();
        if (i == 63) {
            EXPECT_EQ(glowLevel, 64);
        }
    }
    EXPECT_EQ(glowLevel, MaxGlowLevel);
    layers[LayerGlow] = false;
    UpdateGlow();
    EXPECT_EQ(glowLevel, MaxGlowLevel - 1);
    // More calls than there are levels left, so the fade must stop at zero and not go negative.
    for (int i = 0; i < 200; ++i) {
        UpdateGlow();
    }
    EXPECT_EQ(glowLevel, 0);
}

}  // namespace
