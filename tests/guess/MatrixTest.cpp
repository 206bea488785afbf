/*
 * Checks a dense matrix of doubles held in one flat vector: its layout, refilling, product with a
 * vector, in-place addition and the free dot product. Mismatched or negative sizes are part of the
 * contract and give defined results.
 */
#include "guess/Matrix.h"

#include <gtest/gtest.h>

namespace quorvane::guess
{

TEST (Matrix, IsRowMajorAndFilled)
{
    Matrix m (2, 3, 1.5);
    ASSERT_EQ (m.values.size(), 6u);
    m.at (1, 2) = 7.0;
    // Entry (1, 2) sits at 1 * 3 + 2 = 5, the last of six.
    EXPECT_EQ (m.values[5], 7.0);
    EXPECT_EQ (m.at (0, 1), 1.5);
    EXPECT_TRUE (Matrix (-2, 3).values.empty());
}

TEST (Matrix, ReshapeFillsEveryEntryAndKeepsItsStorage)
{
    Matrix m (4, 4, 2.0);
    const double* storage = m.values.data();
    m.reshape (2, 3, 0.5);
    EXPECT_EQ (m.rows, 2);
    EXPECT_EQ (m.cols, 3);
    EXPECT_EQ (m.values, std::vector<double> (6, 0.5));
    m.reshape (4, 4);
    EXPECT_EQ (m.values, std::vector<double> (16, 0.0));
    // Shrinking to 6 entries must keep the capacity for 16, so growing back does not reallocate.
    EXPECT_EQ (m.values.data(), storage);
    m.reshape (-1, 3);
    EXPECT_TRUE (m.values.empty());
}

TEST (Matrix, MultiplySumsOverColumnsAndPadsShortVectors)
{
    Matrix m (2, 3, 0.0);
    m.values = { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ (m.multiply ({ 1, 1, 1 }), (std::vector<double> { 6, 15 }));
    EXPECT_EQ (m.multiply ({ 1, 1 }), (std::vector<double> { 3, 9 }));
    EXPECT_EQ (Matrix (2, 0).multiply ({ 1, 2 }), (std::vector<double> { 0, 0 }));
}

TEST (Matrix, AddsOverTheSmallerNumberOfEntries)
{
    Matrix a (2, 2, 1.0);
    Matrix b (1, 3, 10.0);
    a += b;
    // Entries pair up by flat position, not by row and column: the fourth has no partner and stays
    // 1.
    EXPECT_EQ (a.values, (std::vector<double> { 11, 11, 11, 1 }));
    b += Matrix (2, 2, 1.0);
    EXPECT_EQ (b.values, (std::vector<double> { 11, 11, 11 }));
}

TEST (Matrix, DotSumsOverTheShorterVector)
{
    EXPECT_EQ (dot ({ 1, 2, 3 }, { 4, 5 }), 14.0);
    EXPECT_EQ (dot ({}, { 4, 5 }), 0.0);
}

} // namespace quorvane::guess
