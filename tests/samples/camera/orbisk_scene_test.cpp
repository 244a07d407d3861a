// OrbiskQ's scene on its own: the grid's points and order, and the disc sprite's pixels.
#include "samples/camera/orbisk_scene.h"

#include <gtest/gtest.h>

#include "drawing/drawing_host.h"

namespace {

TEST(OrbiskGrid, HoldsSevenCubedPointsXSlowestZFastest) {
    Vector3F points[orbisk::MaxPoints];
    // Each step is 4 units from -12, and the index is 49 * x step + 7 * y step + z step. Index 171
    // is 3 * 49 + 3 * 7 + 3, the middle step on all three axes, hence the origin.
    ASSERT_EQ(orbisk::FillGrid(points, orbisk::MaxPoints), 343);
    const struct {
        int index;
        float x, y, z;
    } cases[] = {{0, -12, -12, -12}, {1, -12, -12, -8}, {6, -12, -12, 12}, {7, -12, -8, -12},
                 {49, -8, -12, -12}, {171, 0, 0, 0},    {342, 12, 12, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(points[c.index].x, c.x) << c.index;
        EXPECT_EQ(points[c.index].y, c.y) << c.index;
        EXPECT_EQ(points[c.index].z, c.z) << c.index;
    }
}

TEST(OrbiskGrid, StopsAtTheCapacity) {
    Vector3F points[10];
    // Index 9 is 0 * 49 + 1 * 7 + 2: y has moved one step to -8 and z two steps to -4, so a grid
    // cut short keeps the full grid's order.
    EXPECT_EQ(orbisk::FillGrid(points, 10), 10);
    EXPECT_EQ(points[9].x, -12);
    EXPECT_EQ(points[9].y, -8);
    EXPECT_EQ(points[9].z, -4);
}

class OrbiskSprite : public drawing_test::ScreenTest {};

TEST_F(OrbiskSprite, ShadesTheDiscAndLeavesItsRimAndCornersUnset) {
    ImageQ sprite;
    orbisk::MakeDiscSprite(sprite);
    ASSERT_EQ(sprite.GetWidth(), 128);
    ASSERT_EQ(sprite.GetHeight(), 128);
    // Inside the disc red is x, green is y, blue is x + y and alpha is y - x + 192, capped at 255:
    // (100, 30) gives 100, 30, 130 and 30 - 100 + 192 = 122.
    const struct {
        int x, y;
        int r, g, b, a;
    } cases[] = {
        {64, 64, 64, 64, 128, 192},                            // the centre
        {0, 64, 0, 0, 0, 0},                                   // exactly 64 from the centre: outside
        {64, 0, 0, 0, 0, 0},                                   // likewise at the top
        {1, 64, 1, 64, 65, 255},                               // inside the rim; 64 - 1 + 192 clamped to 255
        {100, 30, 100, 30, 130, 122}, {127, 127, 0, 0, 0, 0},  // a corner
        {20, 100, 20, 100, 120, 255},
    };
    for (const auto& c : cases) {
        int r = -1, g = -1, b = -1, a = -1;
        ASSERT_TRUE(sprite.GetPixel(c.x, c.y, &r, &g, &b, &a)) << c.x << ", " << c.y;
        EXPECT_EQ((std::array{r, g, b, a}), (std::array{c.r, c.g, c.b, c.a})) << c.x << ", " << c.y;
    }
    sprite.Destroy();
}

}  // namespace
