// Camera: the default view, orbiting, projection to the screen with its depth rules, roll, viewport,
// and the inverse direction through a screen point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/support/camera.h"

namespace {

// Holds the three output arguments of Project, so that a test can take them as one value.
struct Projected {
    float x;
    float y;
    float depth;
};

Projected ProjectPoint(const Camera& camera, const Vector3F& p) {
    Projected out{};
    camera.Project(p, out.x, out.y, out.depth);
    return out;
}

// Returns a copy, so elements taken before a change to the camera can be compared exactly with
// those taken after it.
std::vector<float> Elements(const MatrixF& m) {
    return std::vector<float>(m.Data(), m.Data() + m.Count());
}

// A camera 100 units from the origin on the -y side, looking along +y with z up: right is +x.
void LookAlongY(Camera& camera) {
    camera.SetTarget(Vector3F(0, 0, 0));
    camera.SetOrbit(Vector3F(0, 0, 100));
}

// The origin is the default target and lands in the middle of the 800 by 600 viewport. Its depth
// is its distance, about 215.87, times far / (far - near).
TEST(Camera, ANewCameraProjectsTheOriginToTheCentre) {
    const Camera camera;
    const Projected origin = ProjectPoint(camera, Vector3F(0, 0, 0));
    EXPECT_NEAR(origin.x, 400, 1e-3);
    EXPECT_NEAR(origin.y, 300, 1e-3);
    const float distance = std::sqrt(150.0f * 150 + 150 * 150 + 40 * 40);
    EXPECT_NEAR(origin.depth, distance * 10000 / 9999, 1e-2);
    EXPECT_NEAR(origin.depth, 215.89, 1e-2);
    const Vector3F direction = camera.GetDirection();
    // The direction points from the eye to the target and has unit length, hence the division by
    // the distance.
    EXPECT_NEAR(direction.x, 150 / distance, 1e-6);
    EXPECT_NEAR(direction.z, -40 / distance, 1e-6);
    EXPECT_EQ(camera.GetNearPlane(), 1);
    EXPECT_EQ(camera.GetFarPlane(), 10000);
    EXPECT_EQ(camera.GetCullDepth(), 0);
    EXPECT_EQ(camera.GetViewportWidth(), 800);
}

// The orbit holds two angles in degrees and a distance. The first angle turns the eye around the z
// axis and the second raises it.
TEST(Camera, OrbitPlacesTheEyeAroundTheTarget) {
    struct Case {
        Vector3F orbit;
        Vector3F target;
        Vector3F eye;
    };
    // At zero angles the eye is on the -y side. Turning 90 degrees moves it to -x, raising 90
    // degrees puts it above the target, and turning 180 degrees at distance 10 from (1, 2, 3)
    // gives (1, 12, 3).
    const Case cases[] = {
        {{0, 0, 100}, {0, 0, 0}, {0, -100, 0}},
        {{90, 0, 100}, {0, 0, 0}, {-100, 0, 0}},
        {{0, 90, 50}, {0, 0, 0}, {0, 0, 50}},
        {{180, 0, 10}, {1, 2, 3}, {1, 12, 3}},
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.SetTarget(c.target);
        camera.SetOrbit(c.orbit);
        EXPECT_NEAR(camera.GetPosition().x, c.eye.x, 1e-3);
        EXPECT_NEAR(camera.GetPosition().y, c.eye.y, 1e-3);
        EXPECT_NEAR(camera.GetPosition().z, c.eye.z, 1e-3);
    }
}

TEST(Camera, ScreenPositionAndDepthOfPoints) {
    Camera camera;
    LookAlongY(camera);
    // Viewport width 800 over W (the distance along the view) scales both axes; y grows downward.
    struct Case {
        Vector3F point;
        float x;
        float y;
        float depth;
    };
    const float stretch = 10000.0f / 9999.0f;
    // Ten units sideways at distance 100 give 10 * 800 / 100 = 80 pixels. The last row is 20100
    // units from the eye, and its depth is negated, so a negative depth marks points too far away
    // as well as points behind the eye.
    const Case cases[] = {
        {{0, 0, 0}, 400, 300, 100 * stretch},
        {{10, 0, 0}, 400 + 80, 300, 100 * stretch},
        {{0, 0, 10}, 400, 300 - 80, 100 * stretch},
        {{0, -200, 0}, 400, 300, -100 * stretch},     // behind the eye
        {{0, 20000, 0}, 400, 300, -20100 * stretch},  // beyond the far distance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
        const Projected p = ProjectPoint(camera, c.point);
        EXPECT_NEAR(p.x, c.x, 1e-2);
        EXPECT_NEAR(p.y, c.y, 1e-2);
        EXPECT_NEAR(p.depth, c.depth, 2e-2);
    }
    // A point in the eye's plane: W becomes 0.000001 instead of a division by zero.
    const Projected side = ProjectPoint(camera, Vector3F(1, -100, 0));
    EXPECT_TRUE(std::isfinite(side.x));
    // The offset is about 8e8, where neighbouring floats are 64 apart, so the tolerance has to be
    // wide.
    EXPECT_NEAR(side.x, 400 + 800 / 0.000001f, 1e8);
    EXPECT_NEAR(side.y, 300, 1e-2);
}

// Project must give the same result as ToView followed by ApplyProjection and the viewport
// scaling. Roll and view scale are set away from their defaults so that they take part in the
// comparison.
TEST(Camera, ProjectAgreesWithTheViewAndProjectionSteps) {
    Camera camera;
    camera.SetRoll(30);
    camera.SetViewScale(2);
    const Vector3F points[] = {{10, 20, 30}, {-50, 5, 2}, {0, 0, 0}};
    for (const Vector3F& p : points) {
        Vector4F v;
        camera.ToView(p, v);
        EXPECT_FLOAT_EQ(v.w, 0);  // the basis has a zero fourth column
        camera.ApplyProjection(v);
        const Projected projected = ProjectPoint(camera, p);
        // After the projection, w is the distance along the view, and the viewport width over w
        // turns view units into pixels on both axes.
        const float scale = 800 / v.w;
        EXPECT_NEAR(projected.x, scale * v.x + 400, 1e-2);
        EXPECT_NEAR(projected.y, 300 - scale * v.y, 1e-2);
        EXPECT_NEAR(projected.depth, v.z, 1e-3);
    }
}

// The point starts 80 pixels right of the centre and ends 80 pixels below it. Since y grows
// downward, that is a quarter turn clockwise.
TEST(Camera, RollTurnsTheScreenPictureClockwise) {
    Camera camera;
    LookAlongY(camera);
    const Projected before = ProjectPoint(camera, Vector3F(10, 0, 0));
    camera.SetRoll(90);
    const Projected after = ProjectPoint(camera, Vector3F(10, 0, 0));
    EXPECT_NEAR(before.x - 400, 80, 1e-2);
    EXPECT_NEAR(after.x, 400, 1e-2);
    EXPECT_NEAR(after.y - 300, 80, 1e-2);
}

TEST(Camera, ViewportMovesTheCentreWithoutRebuilding) {
    Camera camera;
    const std::vector<float> combined = Elements(camera.GetCombined());
    camera.SetViewport(0, 0, 1024, 768);
    // Exact equality is right here: the viewport is applied after the combined matrix, which must
    // not change at all.
    EXPECT_EQ(Elements(camera.GetCombined()), combined);
    const Projected origin = ProjectPoint(camera, Vector3F(0, 0, 0));
    EXPECT_NEAR(origin.x, 512, 1e-3);
    EXPECT_NEAR(origin.y, 384, 1e-3);

    // The edges are kept as given, a negative one included, and the width is right minus left: 630
    // - (-5) = 635.
    camera.SetViewport(-5, 10, 630, 490);
    int left = 0, top = 0, right = 0, bottom = 0;
    camera.GetViewportRect(left, top, right, bottom);
    EXPECT_EQ(left, -5);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(right, 630);
    EXPECT_EQ(bottom, 490);
    EXPECT_EQ(camera.GetViewportWidth(), 635);
}

TEST(Camera, ProjectionModeOtherThanZeroKeepsItsMatrix) {
    Camera camera;
    const std::vector<float> projection = Elements(camera.GetProjection());
    // In mode 1 SetNear still stores the distance but leaves the projection matrix alone. The
    // combined matrix must remain view times projection, in that order.
    camera.SetProjection(1);
    camera.SetNear(5);
    EXPECT_EQ(camera.GetNearPlane(), 5);
    EXPECT_EQ(Elements(camera.GetProjection()), projection);
    MatrixF expected;
    expected = camera.GetView();
    expected *= camera.GetProjection();
    EXPECT_EQ(Elements(camera.GetCombined()), Elements(expected));

    camera.SetProjection(0);
    // Back in mode 0, setting the near distance builds the matrix again: the depth scale is 10000
    // / (10000 - 5), and the offset is that scale times -5.
    camera.SetNear(5);
    EXPECT_FLOAT_EQ(camera.GetProjection().Data()[0], 5);
    EXPECT_FLOAT_EQ(camera.GetProjection().Data()[10], 10000.0f / 9995.0f);
    EXPECT_FLOAT_EQ(camera.GetProjection().Data()[14], -5 * 10000.0f / 9995.0f);
    EXPECT_FLOAT_EQ(camera.GetProjection().Data()[11], 1);
}

TEST(Camera, DegenerateSetupsProjectToTheCentre) {
    Camera parallel;
    LookAlongY(parallel);
    // No right or up axis can be derived from an up vector parallel to the view, so every point
    // loses its sideways offset and lands in the centre.
    parallel.SetUp(Vector3F(0, 1, 0));  // along the view direction
    const Projected p = ProjectPoint(parallel, Vector3F(30, 40, 50));
    EXPECT_NEAR(p.x, 400, 1e-3);
    EXPECT_NEAR(p.y, 300, 1e-3);

    Camera same;
    // The eye now sits on the default target. The direction must come out as zero instead of NaN,
    // and the projection must stay finite.
    same.SetPosition(Vector3F(0, 0, 0));
    EXPECT_EQ(same.GetDirection().Length(), 0);
    const Projected q = ProjectPoint(same, Vector3F(1, 2, 3));
    EXPECT_TRUE(std::isfinite(q.x));
}

// Here y is scaled by the viewport height, while Project scales both axes by the width.
TEST(Camera, ClipToScreenScalesYByTheHeight) {
    const Camera camera;
    struct Case {
        Vector4F point;
        float x;
        float y;
        float z;
    };
    // In the second row the division by w = 2 comes first: x = 400 + 800 / 2, y = 300 - 600 / 2
    // and z = 4 / 2.
    const Case cases[] = {
        {{0, 0, 3, 1}, 400, 300, 3},
        {{1, 1, 4, 2}, 400 + 400, 300 - 300, 2},
        {{-0.5f, -0.5f, 1, 1}, 0, 600, 1},
    };
    for (const Case& c : cases) {
        float x = 0, y = 0, z = 0;
        camera.ClipToScreen(c.point, x, y, z);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_FLOAT_EQ(z, c.z);
    }
}

TEST(Camera, ScreenToWorldDirectionAndTheDirectTransforms) {
    Camera camera;
    LookAlongY(camera);
    camera.SetViewScale(2);
    // The 77 is a marker: the call overwrites the z of its input, so a caller cannot reuse the old
    // value.
    Vector3F screen(3, -1, 77);
    Vector4F out;
    camera.ScreenToWorldDirection(screen, out);
    EXPECT_EQ(screen.z, 1);  // the near distance
    // (x s / n) right + (y s / n) up + (n (f - n) / f) direction, with right +x, up +z, direction +y.
    EXPECT_NEAR(out.x, 6, 1e-4);
    EXPECT_NEAR(out.y, 9999.0f / 10000.0f, 1e-4);
    EXPECT_NEAR(out.z, -2, 1e-4);
    EXPECT_FLOAT_EQ(out.w, 0);

    Vector4F direction;
    camera.TransformDirection(Vector3F(0, 1, 0), direction);
    // Along the view: no screen offset, and W is the distance moved along it.
    EXPECT_NEAR(direction.x, 0, 1e-5);
    EXPECT_NEAR(direction.w, 1, 1e-5);

    Vector3F copy;
    camera.CopyPoint(Vector3F(4, 5, 6), copy);
    EXPECT_EQ(copy.y, 5);
}

}  // namespace
