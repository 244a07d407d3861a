// The camera's matrix builds and its projections to the screen.
#include "engine/support/camera.h"

#include <cmath>

namespace {

// Pi divided by 180, so 180 degrees becomes about 3.14159 radians.
constexpr float DegreesToRadians = 0.017453292f;

// W of a point in the eye's plane: the projection divides by this instead of by zero.
constexpr float SmallestW = 0.000001f;

// Writes the diagonal for indices 0 to 3, so the matrix must already be sized 4 by 4.
void SetIdentity(MatrixF& m) {
    m.Fill(0);
    for (int i = 0; i < 4; ++i) {
        m(i, i) = 1;
    }
}

}  // namespace

// combined gets no size here. It takes its size from view when the first build assigns one to the
// other.
Camera::Camera()
    : projectionMode(0),
      roll(0),
      offsetX(0),
      offsetY(0),
      view(4, 4),
      nearPlane(1),
      farPlane(10000),
      viewScale(1),
      cullDepth(0),
      projection(4, 4),
      viewportLeft(0),
      viewportTop(0),
      viewportRight(0),
      viewportBottom(0),
      viewportWidth(0),
      viewportHeight(0),
      centerX(0),
      centerY(0) {
    // Each build reads the other matrix, so the order matters: the projection first (over the zero
    // view), then the view. The first two setters run with a zero up vector; the third gives the view.
    BuildProjection();
    SetPosition(Vector3F(-150, -150, 40));
    SetTarget(Vector3F(0, 0, 0));
    SetUp(Vector3F(0, 0, 1));
    SetViewport(0, 0, 800, 600);
}

void Camera::SetPosition(const Vector3F& point) {
    position = point;
    BuildDirection();
    BuildView();
}

void Camera::SetTarget(const Vector3F& point) {
    target = point;
    BuildDirection();
    BuildView();
}

// Angles are measured from the target: azimuth 0 and elevation 0 with distance 10 put the eye at
// target + (0, -10, 0), and a positive elevation raises it along z. The target stays fixed, so the
// direction has to be rebuilt before the view.
void Camera::SetOrbit(const Vector3F& orbit) {
    const float azimuth = orbit.x * DegreesToRadians;
    const float elevation = orbit.y * DegreesToRadians;
    const float distance = orbit.z;
    position.x = target.x - std::sin(azimuth) * std::cos(elevation) * distance;
    position.y = target.y - std::cos(azimuth) * std::cos(elevation) * distance;
    position.z = target.z + std::sin(elevation) * distance;
    BuildDirection();
    BuildView();
}

// The direction depends only on position and target, so the view alone is rebuilt.
void Camera::SetUp(const Vector3F& upVector) {
    up = upVector;
    BuildView();
}

// The angle is stored negated and in radians: 90 degrees is kept as about -1.5708.
void Camera::SetRoll(float degrees) {
    roll = -degrees * DegreesToRadians;
    BuildView();
}

// The near distance must differ from the far distance, because BuildProjection divides by their
// difference. It must not be 0 either, since ScreenToWorldDirection divides by it.
void Camera::SetNear(float distance) {
    nearPlane = distance;
    BuildProjection();
}

void Camera::SetFar(float distance) {
    farPlane = distance;
    BuildProjection();
}

// The scale divides the x and y factors, so a larger value shrinks the picture: with near 1, a
// scale of 2 gives factors of 0.5. Zero is not a valid scale.
void Camera::SetViewScale(float scale) {
    viewScale = scale;
    BuildProjection();
}

// Nothing is rebuilt here; the mode is next consulted when the near distance, far distance or
// scale is set.
void Camera::SetProjection(int32_t mode) {
    projectionMode = mode;
}

// No matrix depends on the rectangle, so none is rebuilt. The rectangle (0, 0, 800, 600) gives
// size 800 by 600 and centre (400, 300).
void Camera::SetViewport(int left, int top, int rightEdge, int bottom) {
    viewportLeft = static_cast<float>(left);
    viewportTop = static_cast<float>(top);
    viewportRight = static_cast<float>(rightEdge);
    viewportBottom = static_cast<float>(bottom);
    viewportWidth = viewportRight - viewportLeft;
    viewportHeight = viewportBottom - viewportTop;
    centerX = viewportWidth / 2 + viewportLeft;
    centerY = viewportHeight / 2 + viewportTop;
}

void Camera::BuildDirection() {
    direction = target - position;
    direction.Normalize();
}

// Removing the part of up that lies along the direction makes the two perpendicular. For direction
// (0, 0.6, 0.8) and up (0, 0, 1) the dot product is 0.8, the remainder (0, -0.48, 0.36), and the
// result (0, -0.8, 0.6). This needs a unit direction and an up vector not parallel to it.
Vector3F Camera::BuildUpAndRight() {
    Vector3F orthogonalUp = up - direction * up.Dot(direction);
    orthogonalUp.Normalize();
    right = direction;
    right.CrossInPlace(orthogonalUp);
    return orthogonalUp;
}

void Camera::BuildView() {
    // The view still holds the previous build, so it is reset before the new translation goes into
    // row 3.
    SetIdentity(view);
    view(3, 0) = -position.x;
    view(3, 1) = -position.y;
    view(3, 2) = -position.z;
    const Vector3F orthogonalUp = BuildUpAndRight();
    MatrixF basis;
    basis.SetBasis(right, orthogonalUp, direction);
    // With row vectors the left matrix acts first: the point is moved relative to the eye, then
    // turned onto the camera's axes.
    view *= basis;
    // Applied after the basis, the roll turns the picture about the viewing axis and leaves the
    // direction alone.
    if (roll != 0) {
        MatrixF rollMatrix(4, 4);
        rollMatrix(0, 0) = std::cos(roll);
        rollMatrix(0, 1) = std::sin(roll);
        rollMatrix(1, 0) = -std::sin(roll);
        rollMatrix(1, 1) = std::cos(roll);
        rollMatrix(2, 2) = 1;
        rollMatrix(3, 3) = 1;
        view *= rollMatrix;
    }
    // Multiplying a copy keeps view free of the projection, which ToView and later projection
    // builds rely on.
    combined = view;
    combined *= projection;
}

void Camera::BuildProjection() {
    if (projectionMode == 0) {
        projection.Size(4, 4);
        projection(0, 0) = nearPlane / viewScale;
        projection(1, 1) = nearPlane / viewScale;
        // These two entries map eye depth z to (z - near) x far / (far - near): 0 at the near
        // distance and far at the far distance. After division by W that becomes 0 and 1.
        projection(2, 2) = farPlane / (farPlane - nearPlane);
        projection(3, 2) = -nearPlane * farPlane / (farPlane - nearPlane);
        // Copies the eye-space depth into W, which gives the perspective division its divisor.
        projection(2, 3) = 1;
    }
    combined = view;
    combined *= projection;
}

void Camera::Project(const Vector3F& point, float& screenX, float& screenY, float& depth) const {
    const float* m = combined.Data();
    if (m == nullptr || combined.Count() < 16) {
        screenX = centerX + offsetX;
        screenY = centerY + offsetY;
        depth = 0;
        return;
    }
    const float x = point.x * m[0] + point.y * m[4] + point.z * m[8] + m[12];
    const float y = point.x * m[1] + point.y * m[5] + point.z * m[9] + m[13];
    const float z = point.x * m[2] + point.y * m[6] + point.z * m[10] + m[14];
    float w = point.x * m[3] + point.y * m[7] + point.z * m[11] + m[15];
    if (w == 0) {
        w = SmallestW;
    }
    // The width scales both axes, so x and y keep the same proportions. With width 800 and centre
    // (400, 300), x / w = y / w = 0.25 lands on (600, 100) before the offsets.
    const float scale = viewportWidth / w;
    screenX = scale * x + centerX + offsetX;
    screenY = centerY - scale * y + offsetY;
    // This depth is not divided by W. It reaches farPlane exactly at the far distance, so larger
    // values are negated as a mark; points nearer than the near distance are already negative.
    depth = z > farPlane ? -z : z;
}

void Camera::ToView(const Vector3F& point, Vector4F& out) const {
    out.Set(point);
    // W must be 1 for the translation in row 3 of the view to take effect.
    out.W() = 1;
    out.Transform(view);
}

// Continues from ToView's result without dividing by W; ClipToScreen does the division.
void Camera::ApplyProjection(Vector4F& v) const {
    v.Transform(projection);
}

void Camera::TransformDirection(const Vector3F& directionIn, Vector4F& out) const {
    out.Set(directionIn);
    out.Transform(combined);
}

void Camera::CopyPoint(const Vector3F& in, Vector3F& out) const {
    out = in;
}

void Camera::ClipToScreen(const Vector4F& point, float& x, float& y, float& z) const {
    const float width = viewportRight - viewportLeft;
    const float height = viewportBottom - viewportTop;
    x = width / 2 + viewportLeft + width * point.x / point.w;
    y = height / 2 + viewportTop - height * point.y / point.w;
    z = point.z / point.w;
}

void Camera::ScreenToWorldDirection(Vector3F& point, Vector4F& out) {
    const Vector3F orthogonalUp = BuildUpAndRight();
    MatrixF rowsBasis;
    rowsBasis.SetBasis(right, orthogonalUp, direction);
    // The three axes are perpendicular unit vectors, so the transpose undoes the view's rotation.
    rowsBasis.Transpose();
    MatrixF inverseProjection(4, 4);
    inverseProjection(0, 0) = viewScale / nearPlane;
    inverseProjection(1, 1) = viewScale / nearPlane;
    inverseProjection(2, 2) = (farPlane - nearPlane) / farPlane;
    inverseProjection(3, 2) = (farPlane - nearPlane) / (-farPlane * nearPlane);
    inverseProjection(2, 3) = 1;
    point.z = nearPlane;
    out.x = point.x;
    out.y = point.y;
    out.z = nearPlane;
    // With W at 0, row 3 of the matrix adds nothing to the result.
    out.w = 0;
    out.Transform(inverseProjection);
    out.Transform(rowsBasis);
}

// The edges arrived as integers, so the casts give them back unchanged up to 16777216, the limit
// for exact whole numbers in a float.
void Camera::GetViewportRect(int& left, int& top, int& rightEdge, int& bottom) const {
    left = static_cast<int>(viewportLeft);
    top = static_cast<int>(viewportTop);
    rightEdge = static_cast<int>(viewportRight);
    bottom = static_cast<int>(viewportBottom);
}
