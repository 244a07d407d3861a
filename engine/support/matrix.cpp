// MatrixF's sizing, element access, products, basis and transpose, with the faults it logs.
#include "engine/support/matrix.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "engine/support/debug_log.h"
#include "engine/support/vector.h"

namespace {

// The element count of a rows x cols matrix, or -1 when the size is negative or does not fit 32 bits.
int32_t ElementCount(int64_t rows, int64_t cols) {
    // The product is formed in 64 bits so that an overflowing size is seen: 65536 x 65536 gives
    // 4294967296, above the limit of 2147483647, where 32 bits would have wrapped to 0.
    if (rows < 0 || cols < 0 || rows * cols > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    return static_cast<int32_t>(rows * cols);
}

// An array of `count` floats, or null when the count is not a size (-1) or the memory is not there;
// either is a failed allocation to the callers.
float* AllocateElements(int32_t count) {
    // A count of 0 still gives a non-null pointer, so an empty matrix stays distinct from a failed
    // allocation. The floats are not initialised; callers must fill them.
    return count < 0 ? nullptr : new (std::nothrow) float[static_cast<size_t>(count)];
}

void Log(const char* message) {
    DebugOutput.Write(message, "");
}

}  // namespace

// Sizing to 0 x 0 gives even an empty matrix an array, which lets the other methods read a null
// data pointer as a failed allocation.
MatrixF::MatrixF() : data(nullptr), rows(0), cols(0), count(0) {
    Size(0, 0);
}

MatrixF::MatrixF(int32_t rows, int32_t cols) : data(nullptr), rows(0), cols(0), count(0) {
    Size(rows, cols);
}

// The members must be null and zero before the assignment, because operator= tests data and Size
// deletes it.
MatrixF::MatrixF(const MatrixF& op) : data(nullptr), rows(0), cols(0), count(0) {
    *this = op;
}

MatrixF::~MatrixF() {
    delete[] data;
}

// The old elements are lost as soon as the size changes, before the new array is known to exist.
// After a failure rows and cols keep the requested size while count is 0, and a repeated call with
// that size tries the allocation again because data is null.
MatrixF& MatrixF::Size(int32_t newRows, int32_t newCols) {
    if (data == nullptr || newRows != rows || newCols != cols) {
        delete[] data;
        rows = newRows;
        cols = newCols;
        const int32_t newCount = ElementCount(newRows, newCols);
        data = AllocateElements(newCount);
        count = data == nullptr ? 0 : newCount;
    }
    if (data == nullptr) {
        Log("MatrixF::Size: Out of memory for construction.\n");
        return *this;
    }
    std::fill(data, data + count, 0.0f);
    return *this;
}

// The three tests are independent, so one bad call can log several lines before it returns.
float& MatrixF::operator()(int32_t row, int32_t col) {
    static float faultSink;
    bool fault = false;
    if (data == nullptr) {
        Log("MatrixF::op(): Matrix data is null\n");
        fault = true;
    }
    if (row < 0 || row >= rows) {
        Log("MatrixF:op(): Row is out of bounds\n");
        fault = true;
    }
    if (col < 0 || col >= cols) {
        Log("MatrixF:op(): Col is out of bounds\n");
        fault = true;
    }
    if (fault) {
        // The sink is shared by all matrices and cleared at each fault, so a value written through
        // an earlier faulty access is not read back by this one.
        faultSink = 0;
        return faultSink;
    }
    // Rows lie one after another: in a matrix with 3 columns, element (1, 2) is at 1 * 3 + 2 = 5.
    return data[row * cols + col];
}

MatrixF& MatrixF::Fill(float value) {
    if (data != nullptr) {
        std::fill(data, data + count, value);
    }
    return *this;
}

MatrixF& MatrixF::operator=(const MatrixF& op) {
    if (&op == this) {
        return *this;
    }
    if (op.data == nullptr) {
        Log("MatrixF::m=op: Operand matrix (op) data is null\n");
    }
    // A target of the same shape keeps its array and is merely overwritten.
    if (data == nullptr || rows != op.rows || cols != op.cols) {
        Size(op.rows, op.cols);
    }
    if (op.data != nullptr && data != nullptr) {
        std::copy(op.data, op.data + count, data);
    }
    return *this;
}

// The columns of this matrix must match the rows of op: 2 x 3 times 3 x 4 gives 2 x 4. A null or
// mismatched operand leaves this matrix as it was.
MatrixF& MatrixF::operator*=(const MatrixF& op) {
    if (data == nullptr) {
        Log("MatrixF::m*=op: Matrix data is null\n");
    }
    if (op.data == nullptr) {
        Log("MatrixF::m*=op: Operand matrix (op) data is null\n");
    }
    if (data == nullptr || op.data == nullptr) {
        return *this;
    }
    if (cols != op.rows) {
        Log("MatrixF::m*=op: Matricies not compatible (m.cols != op.rows)\n");
        return *this;
    }
    const int32_t productCount = ElementCount(rows, op.cols);
    // The result needs its own array: every element reads a whole row and column of the factors,
    // and op may be this matrix, so writing in place would destroy values still to be read.
    float* product = AllocateElements(productCount);
    if (product == nullptr) {
        Log("MatrixF::m*=op: Cannot allocate new matrix.\n");
        std::exit(-1);
    }
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < op.cols; ++j) {
            float sum = 0;
            // k runs along row i here and down column j of op, where the next row lies op.cols
            // elements further on.
            for (int32_t k = 0; k < cols; ++k) {
                sum += data[i * cols + k] * op.data[k * op.cols + j];
            }
            product[i * op.cols + j] = sum;
        }
    }
    delete[] data;
    data = product;
    cols = op.cols;
    count = productCount;
    return *this;
}

MatrixF& MatrixF::SetBasis(const Vector3F& a, const Vector3F& b, const Vector3F& c) {
    Size(4, 4);
    if (data == nullptr) {
        return *this;
    }
    // The values are listed row by row, which puts a at indexes 0, 4 and 8. Vector3F::Transform
    // with this matrix therefore turns v into its dot products with a, b and c.
    const float basis[16] = {a.x, b.x, c.x, 0, a.y, b.y, c.y, 0, a.z, b.z, c.z, 0, 0, 0, 0, 0};
    std::copy(basis, basis + 16, data);
    return *this;
}

MatrixF& MatrixF::Transpose() {
    if (data == nullptr) {
        Log("MatrixF::Transpose: Cannot transpose a null matrix.\n");
        return *this;
    }
    // A single row or column has the same element order either way, so swapping rows and cols is
    // enough.
    if (rows != 1 && cols != 1) {
        float* transposed = AllocateElements(count);
        if (transposed == nullptr) {
            Log("MatrixF::Transpose: Out of memory for construction.\n");
            return *this;
        }
        for (int32_t i = 0; i < rows; ++i) {
            for (int32_t j = 0; j < cols; ++j) {
                // In a 2 x 3 matrix, element (0, 2) moves from index 2 to index 2 * 2 + 0 = 4.
                transposed[j * rows + i] = data[i * cols + j];
            }
        }
        delete[] data;
        data = transposed;
    }
    std::swap(rows, cols);
    return *this;
}
