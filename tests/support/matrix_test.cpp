// MatrixF: sizing, element access with its logged faults, assignment, products, basis and transpose.
#include <gtest/gtest.h>

#include <vector>

#include "engine/support/matrix.h"
#include "engine/support/vector.h"
#include "log_capture.h"

namespace {

using MatrixFTest = LogCapture;

// Takes the values in row-major order, so element (r, c) comes from values[r * cols + c]: in a 2 x
// 3 matrix, (1, 0) takes values[3]. The list must hold at least rows * cols values, because the
// index is not checked.
MatrixF Filled(int rows, int cols, std::vector<float> values) {
    MatrixF m(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            m(r, c) = values[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
        }
    }
    return m;
}

// Copies the whole array in storage order, so the result can still be compared after the matrix is
// changed or resized.
std::vector<float> Elements(const MatrixF& m) {
    return std::vector<float>(m.Data(), m.Data() + m.Count());
}

TEST_F(MatrixFTest, SizeAlwaysClearsAndKeepsTheArrayForTheSameSize) {
    MatrixF m(4, 4);
    // The fill makes the clearing visible: without it, a Size that left the old elements alone
    // could pass on an array that was already zero.
    m.Fill(7);
    const float* before = m.Data();
    m.Size(4, 4);
    EXPECT_EQ(m.Data(), before);
    EXPECT_EQ(Elements(m), std::vector<float>(16, 0.0f));
    m.Size(2, 3);
    EXPECT_EQ(m.Rows(), 2);
    EXPECT_EQ(m.Cols(), 3);
    EXPECT_EQ(m.Count(), 6);
    MatrixF empty;
    // An empty matrix still has a non-null array, which sets it apart from a failed allocation,
    // where Data() is null.
    EXPECT_NE(empty.Data(), nullptr);
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(Logged(), "");
}

TEST_F(MatrixFTest, ElementAccessLogsEachFaultAndNeverReachesOutsideTheArray) {
    struct Case {
        int row;
        int col;
        const char* log;
    };
    // The column needs a check of its own: in a 4 x 4 matrix (1, 7) would land on 1 * 4 + 7 = 11,
    // inside the 16 elements but in the wrong row. The (-1, -1) case shows that a bad row does not
    // hide a bad column.
    const Case cases[] = {
        {3, 3, ""},
        {4, 0, "MatrixF:op(): Row is out of bounds\n"},
        {0, 4, "MatrixF:op(): Col is out of bounds\n"},
        {-1, -1, "MatrixF:op(): Row is out of bounds\nMatrixF:op(): Col is out of bounds\n"},
        {1, 7, "MatrixF:op(): Col is out of bounds\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        // Logged() reads the whole file, so the log has to start empty for each case to see its
        // own lines alone.
        DebugOutput.Open("debug.txt");
        MatrixF m(4, 4);
        m(c.row, c.col) = 5;
        EXPECT_EQ(Logged(), c.log);
        // A faulty access writes no element: only a valid one changes the matrix.
        const float expected = *c.log == '\0' ? 5.0f : 0.0f;
        // Element 15 is 3 * 4 + 3, the target of the one valid case. The other fifteen must stay
        // zero in every case.
        EXPECT_EQ(Elements(m)[15], expected);
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(Elements(m)[static_cast<size_t>(i)], 0);
        }
    }
}

TEST_F(MatrixFTest, AFailedAllocationLeavesANullMatrixThatEveryOperationReports) {
    MatrixF m(-1, 4);
    EXPECT_EQ(m.Data(), nullptr);
    m(0, 0) = 1;
    MatrixF copy;
    copy = m;
    MatrixF other(4, 4);
    m *= other;
    other *= m;
    m.Transpose();
    // The lines follow the calls above. The element access gives two, null data and then a bad
    // row, with no column fault. The copy also gives two, the null operand and then its own failed
    // Size. Each product names the side that is null.
    EXPECT_EQ(Logged(),
              "MatrixF::Size: Out of memory for construction.\n"
              "MatrixF::op(): Matrix data is null\n"
              "MatrixF:op(): Row is out of bounds\n"
              "MatrixF::m=op: Operand matrix (op) data is null\n"
              "MatrixF::Size: Out of memory for construction.\n"
              "MatrixF::m*=op: Matrix data is null\n"
              "MatrixF::m*=op: Operand matrix (op) data is null\n"
              "MatrixF::Transpose: Cannot transpose a null matrix.\n");
    // The product with a null matrix was not formed.
    EXPECT_EQ(other.Rows(), 4);
    EXPECT_EQ(Elements(other), std::vector<float>(16, 0.0f));
    // A size too large for the 32-bit count is a failed allocation too.
    MatrixF huge(65536, 65536);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so an unchecked count would make this
    // look like an empty matrix.
    EXPECT_EQ(huge.Data(), nullptr);
}

TEST_F(MatrixFTest, AssignmentIsADeepCopyThatTakesTheSize) {
    MatrixF source = Filled(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    MatrixF target;
    target = source;
    EXPECT_EQ(target.Rows(), 4);
    EXPECT_EQ(target.Cols(), 4);
    EXPECT_NE(target.Data(), source.Data());
    EXPECT_EQ(Elements(target), Elements(source));
    source(0, 0) = 99;
    EXPECT_EQ(target(0, 0), 1);
    // Size clears the array even when the dimensions stay the same, so an assignment to itself
    // that resized before copying would lose its values. The 16 at (3, 3) shows they survive.
    target = target;
    EXPECT_EQ(target(3, 3), 16);
    const MatrixF constructed(source);
    EXPECT_EQ(Elements(constructed), Elements(source));
    EXPECT_NE(constructed.Data(), source.Data());
}

TEST_F(MatrixFTest, Products) {
    MatrixF a = Filled(2, 3, {1, 2, 3, 4, 5, 6});
    const MatrixF b = Filled(3, 4, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1});
    a *= b;
    EXPECT_EQ(a.Rows(), 2);
    EXPECT_EQ(a.Cols(), 4);
    EXPECT_EQ(a.Count(), 8);
    // The first three columns of b each pick one column of a and the fourth adds them up, so the
    // row 4, 5, 6 becomes 4, 5, 6, 15.
    EXPECT_EQ(Elements(a), (std::vector<float>{1, 2, 3, 6, 4, 5, 6, 15}));

    MatrixF square = Filled(2, 2, {1, 2, 3, 4});
    // The operand is also the destination, so every sum must use the old elements: 1 * 1 + 2 * 3 =
    // 7 and 3 * 2 + 4 * 4 = 22.
    square *= square;
    EXPECT_EQ(Elements(square), (std::vector<float>{7, 10, 15, 22}));
    EXPECT_EQ(Logged(), "");

    MatrixF left = Filled(2, 3, {1, 2, 3, 4, 5, 6});
    const MatrixF same = Filled(2, 3, {1, 2, 3, 4, 5, 6});
    // Three columns against two rows cannot be multiplied. The fault is logged and the left matrix
    // keeps its size and elements.
    left *= same;
    EXPECT_EQ(Logged(), "MatrixF::m*=op: Matricies not compatible (m.cols != op.rows)\n");
    EXPECT_EQ(left.Cols(), 3);
    EXPECT_EQ(Elements(left), Elements(same));
}

TEST_F(MatrixFTest, AProductThatCannotBeAllocatedEndsTheProgramWithMinusOne) {
    MatrixF column(65536, 1);
    const MatrixF row(1, 65536);
    // The product would need 65536 x 65536 elements. The statement runs in a child process, and an
    // exit code of -1 is seen as 255 because only its low eight bits are kept. The child's log
    // line is then read from the file.
    EXPECT_EXIT(column *= row, testing::ExitedWithCode(255), "");
    EXPECT_EQ(Logged(), "MatrixF::m*=op: Cannot allocate new matrix.\n");
}

TEST_F(MatrixFTest, SetBasisPutsTheVectorsInColumnsWithAZeroCorner) {
    MatrixF m(2, 2);
    // The matrix starts as 2 x 2, so the sixteen elements compared below also show that SetBasis
    // changes the size to 4 x 4.
    m.SetBasis(Vector3F(1, 0, 0), Vector3F(0, 1, 0), Vector3F(0, 0, 1));
    EXPECT_EQ(Elements(m), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    m.SetBasis(Vector3F(1, 2, 3), Vector3F(4, 5, 6), Vector3F(7, 8, 9));
    EXPECT_EQ(Elements(m), (std::vector<float>{1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 0}));
}

TEST_F(MatrixFTest, Transpose) {
    struct Case {
        int rows;
        int cols;
        std::vector<float> in;
        std::vector<float> out;
    };
    // A single row or column keeps its element order and only swaps its dimensions. In the 2 x 3
    // case the 2 at (0, 1) moves to (1, 0), which is index 1 * 2 + 0 = 2 of the result.
    const Case cases[] = {
        {1, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {4, 1, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {2, 3, {1, 2, 3, 4, 5, 6}, {1, 4, 2, 5, 3, 6}},
        {2, 2, {1, 2, 3, 4}, {1, 3, 2, 4}},
    };
    for (const Case& c : cases) {
        MatrixF m = Filled(c.rows, c.cols, c.in);
        m.Transpose();
        EXPECT_EQ(m.Rows(), c.cols);
        EXPECT_EQ(m.Cols(), c.rows);
        EXPECT_EQ(Elements(m), c.out);
    }
    EXPECT_EQ(Logged(), "");
}

}  // namespace
