// Vector3F and Vector4F: normalising, lengths, cross products and the transforms by a 4x4 matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/support/matrix.h"
#include "engine/support/vector.h"

namespace {

// The comparison allows a few units in the last place and treats 0 and -0 as equal, so the sign of
// a zero component does not matter.
void ExpectVector(const Vector3F& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

MatrixF FromRows(const float (&elements)[16]) {
    MatrixF m(4, 4);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m(r, c) = elements[r * 4 + c];
        }
    }
    return m;
}

TEST(Vector3F, NormalizeAndLength) {
    struct Case {
        Vector3F in;
        Vector3F unit;
        float length;
    };
    // The zero vector must stay zero, as dividing by its length would give NaN. The 3, 4, 0 case
    // has length 5 and so the unit vector 0.6, 0.8, 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0, 0, -3}, {0, 0, -1}, 3},
        {{3, 4, 0}, {0.6f, 0.8f, 0}, 5},
        {{-2, 0, 0}, {-1, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        EXPECT_FLOAT_EQ(c.in.Length(), c.length);
        Vector3F v = c.in;
        v.Normalize();
        ExpectVector(v, c.unit.x, c.unit.y, c.unit.z);
    }
    // The square of 1e-20 is 1e-40, below the smallest normal float, so the squared length may
    // lose precision or become zero. The test therefore asks just for a result that is not NaN.
    Vector3F tiny(1e-20f, 0, 0);
    tiny.Normalize();
    EXPECT_FALSE(std::isnan(tiny.x));
}

TEST(Vector3F, ArithmeticAndCross) {
    Vector3F a(1, 2, 3);
    const Vector3F b(4, -5, 6);
    ExpectVector(a + b, 5, -3, 9);
    ExpectVector(a - b, -3, 7, -3);
    ExpectVector(a * 2, 2, 4, 6);
    EXPECT_FLOAT_EQ(a.Dot(b), 4 - 10 + 18);
    a += b;
    ExpectVector(a, 5, -3, 9);
    a -= b;
    a *= -1;
    ExpectVector(a, -1, -2, -3);
    a.X() = 7;
    ExpectVector(a, 7, -2, -3);
    ExpectVector(Vector3F(), 0, 0, 0);

    // Every component comes from the old ones.
    ExpectVector(Vector3F(1, 0, 0).CrossInPlace(Vector3F(0, 1, 0)), 0, 0, 1);
    ExpectVector(Vector3F(0, 1, 0).CrossInPlace(Vector3F(1, 0, 0)), 0, 0, -1);
    // The y component is 3 * 4 - 1 * 6 = 6. If x had already been replaced by -3, it would come
    // out as 3 * 4 + 3 * 6 = 30.
    ExpectVector(Vector3F(1, 2, 3).CrossInPlace(Vector3F(4, 5, 6)), -3, 6, -3);
}

TEST(Vector3F, TransformIgnoresTheFourthColumnAndDoesNotDivide) {
    const float withColumn[16] = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12, 9};
    const float withoutColumn[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    Vector3F a(1, -1, 2);
    Vector3F b = a;
    // With the fourth column of nines, w would be 9 * (1 - 1 + 2 + 1) = 27. Dividing by it would
    // make this result differ from that of the matrix without the column.
    a.Transform(FromRows(withColumn));
    b.Transform(FromRows(withoutColumn));
    // (1, -1, 2, 1) x rows: x = 1 - 4 + 14 + 10.
    ExpectVector(a, 21, 24, 27);
    ExpectVector(b, 21, 24, 27);
}

TEST(Vector3F, TransformByAMatrixOfAnotherSizeLeavesTheVector) {
    Vector3F v(1, 2, 3);
    v.Transform(MatrixF(2, 2));
    ExpectVector(v, 1, 2, 3);
    Vector4F w{1, 2, 3, 4};
    w.Transform(MatrixF(3, 4));
    EXPECT_FLOAT_EQ(w.w, 4);
}

TEST(Vector4F, SetTransformAndW) {
    Vector4F v;
    // Set leaves w at 0, which would cancel the fourth row of the matrix. With w set to 1 below,
    // that row is added: x = 1 + 10 = 11.
    v.Set(Vector3F(1, 2, 3));
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 2);
    EXPECT_FLOAT_EQ(v.z, 3);
    EXPECT_FLOAT_EQ(v.w, 0);
    v.W() = 1;
    const float rows[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 10, 20, 30, 4};
    v.Transform(FromRows(rows));
    EXPECT_FLOAT_EQ(v.x, 11);
    EXPECT_FLOAT_EQ(v.y, 22);
    EXPECT_FLOAT_EQ(v.z, 33);
    EXPECT_FLOAT_EQ(v.w, 1 + 4 + 9 + 4);
}

float Dot4(const Vector4F& a, const Vector4F& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

TEST(Vector4F, CrossIsOrthogonalToItsThreeInputs) {
    Vector4F u{1, 0, 0, 0};
    // Orthogonality alone would accept either sign, so this case fixes the direction: the first
    // three axes give minus the fourth.
    u.Cross(Vector4F{0, 1, 0, 0}, Vector4F{0, 0, 1, 0});
    EXPECT_FLOAT_EQ(u.x, 0);
    EXPECT_FLOAT_EQ(u.y, 0);
    EXPECT_FLOAT_EQ(u.z, 0);
    EXPECT_FLOAT_EQ(u.w, -1);

    const Vector4F inputs[][3] = {
        {{1, 2, 3, 4}, {-2, 0.5f, 1, 3}, {0, 1, -1, 2}},
        {{0.3f, -0.7f, 2, 1}, {5, 1, 0, -1}, {1, 1, 1, 1}},
    };
    for (const auto& in : inputs) {
        Vector4F r = in[0];
        r.Cross(in[1], in[2]);
        // The loop includes in[0], the vector's own value before the call; r is a copy, so that
        // input is still intact here.
        for (const Vector4F& v : in) {
            EXPECT_NEAR(Dot4(r, v), 0, 1e-4);
        }
    }
    // a may be the vector itself: the inputs are read before it is overwritten.
    Vector4F self{1, 2, 3, 4};
    // Two equal inputs make every component zero. Reading the operand after part of it was
    // overwritten would break that equality.
    self.Cross(self, Vector4F{0, 1, 0, 0});
    EXPECT_FLOAT_EQ(self.x, 0);
    EXPECT_FLOAT_EQ(self.w, 0);
}

}  // namespace
