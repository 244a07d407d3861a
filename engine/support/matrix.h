// MatrixF: a dynamically sized, row-major matrix of floats. Faults (no element array, an index out of
// range, sizes that do not fit) are one line each in the debug log and execution goes on; only a product
// whose elements cannot be allocated ends the program.
#pragma once

#include <cstdint>

class Vector3F;

class MatrixF {
  public:
    MatrixF();
    MatrixF(int32_t rows, int32_t cols);
    // A deep copy, as operator= makes it: a matrix never shares its element array.
    MatrixF(const MatrixF& op);
    ~MatrixF();

    // (Re)sizes and clears every element to 0; the array is reallocated only when the size changes.
    MatrixF& Size(int32_t newRows, int32_t newCols);
    // Element access. After a logged fault the reference is to a scratch float outside every matrix,
    // so a write through it changes no element and touches no memory it must not.
    float& operator()(int32_t row, int32_t col);
    MatrixF& Fill(float value);
    MatrixF& operator=(const MatrixF& op);
    // this = this x op; op may be this matrix itself.
    MatrixF& operator*=(const MatrixF& op);
    // A 4x4 matrix whose first three columns are a, b and c; its fourth row and column are zero.
    MatrixF& SetBasis(const Vector3F& a, const Vector3F& b, const Vector3F& c);
    MatrixF& Transpose();

    const float* Data() const { return data; }
    int32_t Rows() const { return rows; }
    int32_t Cols() const { return cols; }
    int32_t Count() const { return count; }

  private:
    float* data;
    int32_t rows;
    int32_t cols;
    int32_t count;
};
