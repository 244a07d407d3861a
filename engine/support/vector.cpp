// Vector arithmetic in single precision, with the transforms that read a 4x4 MatrixF.
#include "engine/support/vector.h"

#include <cmath>

#include "engine/support/matrix.h"

namespace {

// The transforms read sixteen elements at fixed places: anything but a 4x4 matrix with elements would
// be read out of bounds, so such a matrix leaves the vector unchanged.
bool IsFourByFour(const MatrixF& m) {
    // The pointer is tested as well as the shape, because a MatrixF whose allocation failed still
    // reports the requested rows and columns.
    return m.Data() != nullptr && m.Rows() == 4 && m.Cols() == 4;
}

}  // namespace

Vector3F& Vector3F::Set(float newX, float newY, float newZ) {
    x = newX;
    y = newY;
    z = newZ;
    return *this;
}

Vector3F& Vector3F::operator+=(const Vector3F& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

Vector3F& Vector3F::operator-=(const Vector3F& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

Vector3F& Vector3F::operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

// All three results are computed before Set stores them, as each needs the old components; v may
// also be this vector. (1, 0, 0) with (0, 1, 0) gives z = 1 * 1 - 0 * 0 = 1, so (0, 0, 1).
Vector3F& Vector3F::CrossInPlace(const Vector3F& v) {
    const float newX = y * v.z - z * v.y;
    const float newY = z * v.x - x * v.z;
    const float newZ = x * v.y - y * v.x;
    return Set(newX, newY, newZ);
}

Vector3F& Vector3F::Normalize() {
    // The zero vector has no direction and would lead to a division by zero.
    if (x == 0 && y == 0 && z == 0) {
        return *this;
    }
    const float squared = x * x + y * y + z * z;
    // The root and reciprocal are taken in double and rounded to float once. For (3, 4, 0) the
    // square is 25 and the factor 0.2, giving (0.6, 0.8, 0).
    const float factor = static_cast<float>(1.0 / std::sqrt(static_cast<double>(squared)));
    return *this *= factor;
}

float Vector3F::Length() const {
    const float squared = x * x + y * y + z * z;
    if (squared == 0) {
        return 0;
    }
    return std::sqrt(squared);
}

Vector3F& Vector3F::Transform(const MatrixF& m) {
    if (!IsFourByFour(m)) {
        return *this;
    }
    const float* e = m.Data();
    // Each result reads one matrix column, four elements apart. e[12] to e[14] are the
    // translation, added whole because the point's fourth component counts as 1.
    const float newX = x * e[0] + y * e[4] + z * e[8] + e[12];
    const float newY = x * e[1] + y * e[5] + z * e[9] + e[13];
    const float newZ = x * e[2] + y * e[6] + z * e[10] + e[14];
    return Set(newX, newY, newZ);
}

Vector4F& Vector4F::Set(const Vector3F& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    // With w at 0, the fourth matrix row drops out of Transform, so a direction is rotated or
    // scaled but not translated.
    w = 0;
    return *this;
}

Vector4F& Vector4F::Transform(const MatrixF& m) {
    if (!IsFourByFour(m)) {
        return *this;
    }
    const float* e = m.Data();
    // The input is copied and the output gathered apart, so no component changes while later
    // columns still need it.
    const float in[4] = {x, y, z, w};
    float out[4];
    for (int j = 0; j < 4; ++j) {
        out[j] = in[0] * e[j] + in[1] * e[4 + j] + in[2] * e[8 + j] + in[3] * e[12 + j];
    }
    x = out[0];
    y = out[1];
    z = out[2];
    w = out[3];
    return *this;
}

Vector4F& Vector4F::Cross(const Vector4F& a, const Vector4F& b) {
    // Copies are taken because the result is written into this vector, which a or b may also be.
    const Vector4F u = *this;
    const Vector4F v = a;
    const Vector4F t = b;
    // These are the six 2 x 2 determinants of v and t; each serves two of the four components
    // below. The components are cofactors along u with alternating signs: for the unit x, y and z
    // vectors only minorD is 1, and the result is (0, 0, 0, -1).
    const float minorA = v.x * t.y - v.y * t.x;
    const float minorB = v.x * t.z - v.z * t.x;
    const float minorC = v.x * t.w - v.w * t.x;
    const float minorD = v.y * t.z - v.z * t.y;
    const float minorE = v.y * t.w - v.w * t.y;
    const float minorF = v.z * t.w - v.w * t.z;
    x = u.y * minorF - u.z * minorE + u.w * minorD;
    y = -(u.x * minorF - u.z * minorC + u.w * minorB);
    z = u.x * minorE - u.y * minorC + u.w * minorA;
    w = -(u.x * minorD - u.y * minorB + u.z * minorA);
    return *this;
}
