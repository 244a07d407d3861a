// Camera: turns world points into screen positions and depths for the 3D drawing.
//
// It keeps an eye position, a target, an up vector and a roll, a perspective projection and a screen
// rectangle, and holds the view, projection and combined (view x projection) matrices. The setters
// rebuild the matrices; projecting a point only reads them. Angles are in degrees, points are row
// vectors, and screen y grows downward.
#pragma once

#include <cstdint>

#include "engine/support/matrix.h"
#include "engine/support/vector.h"

class Camera {
  public:
    Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void SetPosition(const Vector3F& point);
    void SetTarget(const Vector3F& point);
    // (azimuth degrees, elevation degrees, distance) around the target.
    void SetOrbit(const Vector3F& orbit);
    void SetUp(const Vector3F& upVector);
    void SetRoll(float degrees);
    void SetNear(float distance);
    void SetFar(float distance);
    void SetViewScale(float scale);
    // Only mode 0 (perspective) builds a projection matrix; other modes keep the one there is.
    void SetProjection(int32_t mode);
    void SetViewport(int left, int top, int right, int bottom);

    // Screen x, screen y and depth of a world point. A point behind the eye, or beyond the far
    // distance, gets a negative depth.
    void Project(const Vector3F& point, float& screenX, float& screenY, float& depth) const;
    void ToView(const Vector3F& point, Vector4F& out) const;
    void ApplyProjection(Vector4F& v) const;
    void TransformDirection(const Vector3F& direction, Vector4F& out) const;
    void CopyPoint(const Vector3F& in, Vector3F& out) const;
    // Screen coordinates of a homogeneous point; y is scaled by the viewport's height, and W = 0 is
    // not guarded.
    void ClipToScreen(const Vector4F& point, float& x, float& y, float& z) const;
    // The world direction through the screen point (point.x, point.y); point.z becomes the near distance.
    void ScreenToWorldDirection(Vector3F& point, Vector4F& out);

    float GetCullDepth() const { return cullDepth; }
    float GetNearPlane() const { return nearPlane; }
    float GetFarPlane() const { return farPlane; }
    Vector3F& GetDirection() { return direction; }
    const Vector3F& GetDirection() const { return direction; }
    float GetViewportWidth() const { return viewportRight - viewportLeft; }
    void GetViewportRect(int& left, int& top, int& right, int& bottom) const;

    const Vector3F& GetPosition() const { return position; }
    const Vector3F& GetTarget() const { return target; }
    const Vector3F& GetRight() const { return right; }
    const MatrixF& GetView() const { return view; }
    const MatrixF& GetProjection() const { return projection; }
    const MatrixF& GetCombined() const { return combined; }

  private:
    void BuildDirection();
    // up minus its part along the direction, normalised; also stores the right vector.
    Vector3F BuildUpAndRight();
    void BuildView();
    void BuildProjection();

    int32_t projectionMode;
    Vector3F position;
    Vector3F target;
    float roll;
    float offsetX;
    float offsetY;
    Vector3F direction;
    Vector3F up;
    Vector3F right;
    MatrixF view;
    float nearPlane;
    float farPlane;
    float viewScale;
    float cullDepth;
    MatrixF projection;
    MatrixF combined;
    float viewportLeft;
    float viewportTop;
    float viewportRight;
    float viewportBottom;
    float viewportWidth;
    float viewportHeight;
    float centerX;
    float centerY;
};
