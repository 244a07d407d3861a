// Vector3F, the engine's 3D point and direction, and Vector4F, the homogeneous vector of the camera's
// transforms. Single precision throughout; points are row vectors multiplied from the left by a
// row-major 4x4 MatrixF.
#pragma once

class MatrixF;

class Vector3F {
  public:
    float x;
    float y;
    float z;

    Vector3F() : x(0), y(0), z(0) {}
    Vector3F(float x, float y, float z) : x(x), y(y), z(z) {}
    Vector3F(const Vector3F& v) = default;
    Vector3F& operator=(const Vector3F& v) = default;

    Vector3F& Set(float newX, float newY, float newZ);
    float& X() { return x; }
    float& Y() { return y; }
    float& Z() { return z; }

    Vector3F operator+(const Vector3F& v) const { return Vector3F(x + v.x, y + v.y, z + v.z); }
    Vector3F operator-(const Vector3F& v) const { return Vector3F(x - v.x, y - v.y, z - v.z); }
    Vector3F operator*(float s) const { return Vector3F(x * s, y * s, z * s); }
    Vector3F& operator+=(const Vector3F& v);
    Vector3F& operator-=(const Vector3F& v);
    Vector3F& operator*=(float s);

    // this = this x v.
    Vector3F& CrossInPlace(const Vector3F& v);
    float Dot(const Vector3F& v) const { return x * v.x + y * v.y + z * v.z; }
    // Scales to unit length; the zero vector stays zero.
    Vector3F& Normalize();
    float Length() const;
    // The point (x, y, z, 1) times the 4x4 matrix m, fourth component dropped (no division).
    Vector3F& Transform(const MatrixF& m);
};

// No constructor: the fields hold nothing defined until Set or a copy fills them.
struct Vector4F {
    float x;
    float y;
    float z;
    float w;

    // (v.x, v.y, v.z, 0): a direction until W() is set to 1.
    Vector4F& Set(const Vector3F& v);
    float& W() { return w; }
    // (x, y, z, w) times the 4x4 matrix m.
    Vector4F& Transform(const MatrixF& m);
    // The 4D cross product of this, a and b: orthogonal to all three. a or b may be this vector.
    Vector4F& Cross(const Vector4F& a, const Vector4F& b);
};
