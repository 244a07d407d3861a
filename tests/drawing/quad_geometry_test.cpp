// The screen quad of each kind of draw: lines and bands, natural size, centring, scale, rotation,
// flips of scale, whole targets, 3D sprites through the camera and the visibility test.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing_host.h"
#include "engine/support/camera.h"

namespace {

using drawing_test::ScreenTest;

// A computed quad, with corners in the order top left, top right, bottom left, bottom right when
// it is upright. The z values matter for the 3D kinds.
struct Quad {
    float x[4], y[4], z[4];
    bool visible;
};

class QuadGeometry : public ScreenTest {
  protected:
    // These tests compute corners and draw nothing, so no device is created; the larger screen
    // gives the clip tests round limits.
    void SetUp() override {
        options.width = 640;
        options.height = 480;
        options.direct3D = false;
        ScreenTest::SetUp();
    }
    DrawState& S() { return *Tesmar.drawState; }
    // The computation also writes to the draw state: it can clear the centring flag, change the
    // kind, reset the angle and set the clip rectangle. A second call may therefore start from
    // different input.
    Quad Compute() {
        Quad q;
        q.visible = Tesmar.ComputeDrawQuad(q.x, q.y, q.z);
        return q;
    }
    // Replaces only the kind and corners. Scale, angle, flags and offset carry over from earlier
    // steps of the same test.
    void Rect(float l, float t, float r, float b, int kind = KIND_QUAD) {
        S().kind = kind;
        S().corners = QuadCorners(l, t, r, b);
    }
    // Takes x, y pairs in corner order and reads eight values without checking the list's length.
    static void ExpectCorners(const Quad& q, std::initializer_list<float> xy) {
        auto it = xy.begin();
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q.x[i], *it++, 1e-3) << "corner " << i;
            EXPECT_NEAR(q.y[i], *it++, 1e-3) << "corner " << i;
        }
    }
};

// The scale is the line's width, so 4 puts the edges 2 above and 2 below. The corners at the end
// point come first. A line of zero length has no direction and is refused.
TEST_F(QuadGeometry, LinesAreBandsOfTheirWidth) {
    S().scaleX = 4;
    Rect(0, 0, 10, 0, KIND_LINE);
    ExpectCorners(Compute(), {10, -2, 10, 2, 0, -2, 0, 2});
    Rect(5, 5, 5, 5, KIND_LINE);
    EXPECT_FALSE(Compute().visible);
}

TEST_F(QuadGeometry, ImageBandKeepsTheSourceAspect) {
    ImageQ image;
    // The image is never created; setting its size is enough, since the geometry needs no pixels.
    image.width = 20;
    image.height = 10;
    S().source = &image;
    Rect(0, 0, 0, 100, KIND_IMAGELINE);
    const Quad q = Compute();
    // 200 wide: length times width over height; the image's top lies at the end point.
    EXPECT_NEAR(std::fabs(q.x[0] - q.x[1]), 200, 1e-3);
    EXPECT_NEAR(q.y[0], 100, 1e-3);
    EXPECT_NEAR(q.y[2], 0, 1e-3);
    Rect(7, 7, 7, 7, KIND_IMAGELINE);
    EXPECT_TRUE(Compute().visible);  // a zero-length band is drawn, degenerate
    // The image is a local, so the state must let go of it before it goes out of scope.
    S().source = nullptr;
}

// 32 x 16 at scale 2 is 64 x 32; centred on (100, 50) it spans 68 to 132 across and 34 to 66 down.
TEST_F(QuadGeometry, NaturalSizeCentringScaleAndSurfaceScale) {
    ImageQ image;
    image.width = 32;
    image.height = 16;
    S().source = &image;
    S().scaleX = S().scaleY = 2;
    S().flags = DRAW_NORMAL | DRAW_CENTERED;
    Rect(100, 50, NATURAL_SIZE, NATURAL_SIZE);
    ExpectCorners(Compute(), {68, 34, 132, 34, 68, 66, 132, 66});
    // Computing the quad uses up the centring flag, so the next rectangle is placed by its
    // top-left corner.
    EXPECT_EQ(S().flags & DRAW_CENTERED, 0);

    // A surface half the image's size still covers the image's pixels.
    image.scaleX = image.scaleY = 0.5f;
    S().scaleX = S().scaleY = 1;
    Rect(0, 0, NATURAL_SIZE, NATURAL_SIZE);
    ExpectCorners(Compute(), {0, 0, 32, 0, 0, 16, 32, 16});
    S().source = nullptr;
}

// About the centre (10, 5), an offset (dx, dy) becomes (dy, -dx) at 90 degrees: the top-left
// offset (-10, -5) turns into (-5, 10), which is the point (5, 15).
TEST_F(QuadGeometry, RotationTurnsAboutTheMeanCounterClockwise) {
    Rect(0, 0, 20, 10);
    S().angle = 90;
    // The top edge (y = 0) faces left after a quarter turn on a y-down screen.
    ExpectCorners(Compute(), {5, 15, 5, -5, 15, 15, 15, -5});
    S().angle = 45;
    Rect(-10, -10, 10, 10);
    const Quad q = Compute();
    // The top-left corner swings down to the middle of the left side.
    EXPECT_NEAR(q.x[0], -10 * std::sqrt(2.0f), 1e-3);
    EXPECT_NEAR(q.y[0], 0, 1e-3);
}

// The centre x = 15 stays put, so doubling 10..20 gives 5..25. A negative scale needs
// DRAW_TWOSIDED and swaps left and right, which puts corner 0 at x = 20. Zero is refused even
// then.
TEST_F(QuadGeometry, ScalesAboutTheMeanAndRefusesInvalidScales) {
    Rect(10, 10, 20, 20);
    S().scaleX = 2;
    ExpectCorners(Compute(), {5, 10, 25, 10, 5, 20, 25, 20});
    S().scaleX = -1;
    EXPECT_FALSE(Compute().visible);
    S().flags |= DRAW_TWOSIDED;
    const Quad mirrored = Compute();
    EXPECT_TRUE(mirrored.visible);
    EXPECT_NEAR(mirrored.x[0], 20, 1e-3);
    S().scaleX = 0;
    EXPECT_FALSE(Compute().visible);
}

TEST_F(QuadGeometry, WholeTargetIgnoresTheScaleAndOffsetMoves) {
    S().scaleX = S().scaleY = 2;
    Rect(0, 0, WHOLE_AREA, WHOLE_AREA);
    ExpectCorners(Compute(), {0, 0, 640, 0, 0, 480, 640, 480});
    S().scaleX = S().scaleY = 1;
    S().offsetX = 3;
    S().offsetY = -2;
    Rect(0, 0, 10, 10);
    ExpectCorners(Compute(), {3, -2, 13, -2, 3, 8, 13, 8});
}

TEST_F(QuadGeometry, VisibilityAgainstTheClipRectangle) {
    Rect(-30, 10, -10, 20);
    EXPECT_FALSE(Compute().visible);
    Rect(-10, -10, 700, 500);  // spans the viewport with every corner outside
    EXPECT_TRUE(Compute().visible);
    Rect(630, 470, 650, 490);
    EXPECT_TRUE(Compute().visible);
    // With an image as target, the clip rectangle comes from its size: x from 20 to 30 is on the
    // screen but outside a width of 16.
    ImageQ target;
    target.width = 16;
    target.height = 16;
    S().target = &target;
    Rect(20, 0, 30, 10);
    EXPECT_FALSE(Compute().visible);
    EXPECT_EQ(S().clipRect[2], 16);
    S().target = VIEWPORT;
}

// The camera stands at z = -10 and looks towards +z, so the sprites are 10 and then 20 away, and
// the last one is 10 behind it.
TEST_F(QuadGeometry, WorldSpritesShrinkWithDepthAndHideBehindTheCamera) {
    Camera& camera = *S().camera;
    camera.SetViewport(0, 0, 640, 480);
    camera.SetPosition(Vector3F(0, 0, -10));
    camera.SetTarget(Vector3F(0, 0, 0));
    S().kind = KIND_WORLDSPRITE3D;
    S().position = Vector3F(0, 0, 0);
    S().scaleX = S().scaleY = 1;
    const Quad near = Compute();
    ASSERT_TRUE(near.visible);
    const float nearWidth = near.x[1] - near.x[0];
    S().position = Vector3F(0, 0, 10);
    const Quad far = Compute();
    ASSERT_TRUE(far.visible);
    EXPECT_LT(far.x[1] - far.x[0], nearWidth);
    EXPECT_GT(far.z[0], near.z[0]);
    S().position = Vector3F(0, 0, -20);  // behind the camera
    EXPECT_FALSE(Compute().visible);
}

// Both ends are given twice, and the scale of 0.5 acts as the band's width. Afterwards the points
// hold the finished quad, beginning at the end point as flat lines do, which is why p[0].y is 1.
TEST_F(QuadGeometry, ThreeDBandsBecomeQuadsAndLoseTheirAngle) {
    Camera& camera = *S().camera;
    camera.SetViewport(0, 0, 640, 480);
    camera.SetPosition(Vector3F(0, 0, -10));
    camera.SetTarget(Vector3F(0, 0, 0));
    S().kind = KIND_LINE3D;
    S().points = QuadPoints3D(Vector3F(0, -1, 0), Vector3F(0, 1, 0), Vector3F(0, -1, 0), Vector3F(0, 1, 0));
    S().scaleX = 0.5f;
    S().angle = 30;
    const Quad q = Compute();
    EXPECT_TRUE(q.visible);
    EXPECT_EQ(S().kind, KIND_QUAD3D);
    EXPECT_EQ(S().angle, 0);
    EXPECT_NEAR(S().points.p[0].y, 1, 1e-4);
    EXPECT_NEAR(S().points.p[2].y, -1, 1e-4);
}

// An exact negative multiple takes the tile below with a full offset: -32 is tile -2 plus 32, not
// tile -1 plus 0. Offsets can therefore equal the tile size, while tile * size + offset still
// gives back the coordinate.
TEST_F(QuadGeometry, TileCoordinatesSplitNegativeValuesBelowZero) {
    int tx, ty, ox, oy;
    Tesmar.SplitTileCoordinate(-32, 33, 32, 32, &tx, &ty, &ox, &oy);
    EXPECT_EQ(tx, -2);
    EXPECT_EQ(ox, 32);
    EXPECT_EQ(ty, 1);
    EXPECT_EQ(oy, 1);
    Tesmar.SplitTileCoordinate(-5, 0, 32, 32, &tx, &ty, &ox, &oy);
    EXPECT_EQ(tx * 32 + ox, -5);
}

}  // namespace
