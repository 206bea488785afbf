#include "guess/Cholesky.h"
#include "guess/Draws.h"
#include "guess/MersenneTwister64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quorvane::guess
{

namespace
{
    Matrix fromRows (std::initializer_list<std::initializer_list<double>> rows)
    {
        const auto n = static_cast<int> (rows.size());
        Matrix m (n, n, 0.0);
        int i = 0;
        for (const auto& row : rows)
        {
            int j = 0;
            for (double value : row)
                m.at (i, j++) = value;
            ++i;
        }
        return m;
    }

    Matrix product (const Matrix& a, const Matrix& b)
    {
        Matrix result (a.rows, b.cols, 0.0);
        for (int i = 0; i < a.rows; ++i)
            for (int j = 0; j < b.cols; ++j)
                for (int k = 0; k < a.cols; ++k)
                    result.at (i, j) += a.at (i, k) * b.at (k, j);
        return result;
    }

    Matrix transposed (const Matrix& a)
    {
        Matrix result (a.cols, a.rows, 0.0);
        for (int i = 0; i < a.rows; ++i)
            for (int j = 0; j < a.cols; ++j)
                result.at (j, i) = a.at (i, j);
        return result;
    }

    // A random symmetric positive definite matrix: M M^T / n plus a diagonal that keeps it well
    // away from singular.
    Matrix randomPositiveDefinite (int n, std::uint64_t seed)
    {
        MersenneTwister64 g (seed);
        Matrix m (n, n, 0.0);
        for (auto& x : m.values)
            x = uniformDraw (g) - 0.5;
        Matrix a (n, n, 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
            {
                double s = 0.0;
                for (int k = 0; k < n; ++k)
                    s += m.at (i, k) * m.at (j, k);
                a.at (i, j) = s / n + (i == j ? 0.5 : 0.0);
            }
        return a;
    }

    // The textbook column-by-column factorisation, one entry at a time.
    Matrix referenceFactor (const Matrix& a)
    {
        const int n = a.rows;
        Matrix l (n, n, 0.0);
        for (int j = 0; j < n; ++j)
        {
            double d = a.at (j, j);
            for (int k = 0; k < j; ++k)
                d -= l.at (j, k) * l.at (j, k);
            l.at (j, j) = std::sqrt (d);
            for (int i = j + 1; i < n; ++i)
            {
                double s = a.at (i, j);
                for (int k = 0; k < j; ++k)
                    s -= l.at (i, k) * l.at (j, k);
                l.at (i, j) = s / l.at (j, j);
            }
        }
        return l;
    }

    // x with L L^T x = b: L y = b forward, then L^T x = y backward, one entry at a time down the
    // columns of L.
    std::vector<double> referenceSolve (const Matrix& l, const std::vector<double>& b)
    {
        const auto n = static_cast<std::size_t> (l.rows);
        std::vector<double> y (n), x (n);
        for (std::size_t i = 0; i < n; ++i)
        {
            double s = b[i];
            for (std::size_t k = 0; k < i; ++k)
                s -= l.at (static_cast<int> (i), static_cast<int> (k)) * y[k];
            y[i] = s / l.at (static_cast<int> (i), static_cast<int> (i));
        }
        for (std::size_t i = n; i-- > 0;)
        {
            double s = y[i];
            for (std::size_t k = i + 1; k < n; ++k)
                s -= l.at (static_cast<int> (k), static_cast<int> (i)) * x[k];
            x[i] = s / l.at (static_cast<int> (i), static_cast<int> (i));
        }
        return x;
    }

    // A^-1 column by column, each column the solve of a unit vector.
    Matrix referenceInverse (const Matrix& l)
    {
        const int n = l.rows;
        Matrix inverse (n, n, 0.0);
        for (int j = 0; j < n; ++j)
        {
            std::vector<double> unit (static_cast<std::size_t> (n), 0.0);
            unit[static_cast<std::size_t> (j)] = 1.0;
            const auto column = referenceSolve (l, unit);
            for (int i = 0; i < n; ++i)
                inverse.at (i, j) = column[static_cast<std::size_t> (i)];
        }
        return inverse;
    }

    Matrix inverseOf (const Cholesky& c)
    {
        Matrix inverse;
        c.inverseInto (inverse);
        return inverse;
    }

    double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
    {
        double largest = 0.0;
        for (std::size_t k = 0; k < a.size(); ++k)
            largest = std::max (largest, std::abs (a[k] - b[k]));
        return largest;
    }

    // A kernel-like matrix of nearly equal points: positive definite but badly conditioned.
    Matrix nearlySingular (int n)
    {
        Matrix m (n, n, 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                m.at (i, j) = std::exp (-0.5 * (i - j) * (i - j) * 0.01) + (i == j ? 1e-6 : 0.0);
        return m;
    }
}

TEST (Cholesky, EmptyMatrixFactorises)
{
    Cholesky c;
    EXPECT_TRUE (c.compute (Matrix()));
    EXPECT_TRUE (c.solve ({}).empty());
    EXPECT_EQ (c.logDeterminant(), 0.0);

    Matrix inverse (2, 2, 1.0);
    c.inverseInto (inverse);
    EXPECT_EQ (inverse.rows, 0);
    EXPECT_TRUE (inverse.values.empty());
}

TEST (Cholesky, PositiveDefiniteMatrixNeedsNoJitter)
{
    const auto a = fromRows ({ { 4, 2, 0.4 }, { 2, 5, 1 }, { 0.4, 1, 3 } });
    Cholesky c;
    ASSERT_TRUE (c.compute (a));
    EXPECT_EQ (c.jitter, 0.0);

    const auto rebuilt = product (c.lower, transposed (c.lower));
    for (std::size_t k = 0; k < a.values.size(); ++k)
        EXPECT_NEAR (rebuilt.values[k], a.values[k], 1e-13);
    EXPECT_EQ (c.lower.at (0, 1), 0.0);

    const std::vector<double> b { 1, -2, 3 };
    const auto x = c.solve (b);
    const auto ax = a.multiply (x);
    for (std::size_t k = 0; k < b.size(); ++k)
        EXPECT_NEAR (ax[k], b[k], 1e-13);

    // det = 4 (15 - 1) - 2 (6 - 0.4) + 0.4 (2 - 2) = 44.8
    EXPECT_NEAR (c.logDeterminant(), std::log (44.8), 1e-13);
}

TEST (Cholesky, SingularMatrixTakesTheFirstJitterThatWorks)
{
    // All entries s: rank one, so the plain attempt fails; the ladder starts at 1e-10 times the
    // mean diagonal s, which is already enough.
    for (double s : { 1.0, 4.0 })
    {
        Cholesky c;
        EXPECT_FALSE (c.factor (Matrix (3, 3, s), 0.0));
        ASSERT_TRUE (c.compute (Matrix (3, 3, s)));
        EXPECT_EQ (c.jitter, 1e-10 * s);
    }
}

TEST (Cholesky, JitterLadderClimbsInTenfoldSteps)
{
    // [[1, 1], [1, 1 - gap]] factorises once the jitter j satisfies j + j / (1 + j) > gap, so each
    // gap is first cleared by the rung beside it, times the mean diagonal 1 - gap / 2. The rungs are
    // the products of tenfold steps from 1e-10, two of them a hair below their decimal powers.
    const std::pair<double, double> gapsAndRungs[] = {
        { 3e-10, 1e-9 },   { 1.5e-6, 1e-6 }, { 1.5e-5, 9.999999999999999e-06 }, { 1.5e-4, 9.999999999999999e-05 },
        { 0.015, 0.01 },   { 0.15, 0.1 },
    };
    for (const auto& [gap, rung] : gapsAndRungs)
    {
        const auto a = fromRows ({ { 1, 1 }, { 1, 1 - gap } });
        Cholesky c;
        ASSERT_TRUE (c.compute (a)) << gap;
        EXPECT_EQ (c.jitter, rung * ((1.0 + (1.0 - gap)) / 2.0)) << gap;
    }
}

TEST (Cholesky, NonPositiveMeanDiagonalScalesTheJitterByOne)
{
    Cholesky zero;
    ASSERT_TRUE (zero.compute (Matrix (2, 2, 0.0)));
    EXPECT_EQ (zero.jitter, 1e-10);

    // -1 stays negative whatever jitter is added: every attempt fails, the last with 0.1.
    Cholesky negative;
    EXPECT_FALSE (negative.compute (fromRows ({ { -1 } })));
    EXPECT_EQ (negative.jitter, 0.1);
}

TEST (Cholesky, NotANumberOnTheDiagonalFailsEveryAttempt)
{
    auto a = fromRows ({ { 2, 0 }, { 0, 2 } });
    a.at (1, 1) = std::numeric_limits<double>::quiet_NaN();
    Cholesky c;
    EXPECT_FALSE (c.compute (a));
    EXPECT_EQ (c.jitter, 0.1); // the mean diagonal is NaN, so the scale is 1
    EXPECT_EQ (c.lower.at (0, 0), std::sqrt (2.0 + 0.1)); // the partial factor stays
}

TEST (Cholesky, InfiniteDiagonalFails)
{
    Cholesky c;
    EXPECT_FALSE (c.factor (fromRows ({ { std::numeric_limits<double>::infinity() } }), 0.0));
}

TEST (Cholesky, InverseIsExactlySymmetric)
{
    const auto a = nearlySingular (40);
    Cholesky c;
    ASSERT_TRUE (c.compute (a));
    const auto inverse = inverseOf (c);
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < i; ++j)
            ASSERT_EQ (inverse.at (i, j), inverse.at (j, i)) << i << ", " << j;
}

TEST (Cholesky, FactorSolveAndInverseMatchThePlainReference)
{
    // Sizes around the block of columns the factorisation works in and the groups of rows the
    // inverse works in, so that every ragged edge is met.
    for (int n : { 1, 2, 3, 5, 8, 31, 32, 33, 63, 64, 65, 100, 129 })
    {
        const auto a = randomPositiveDefinite (n, static_cast<std::uint64_t> (n));
        Cholesky c;
        ASSERT_TRUE (c.compute (a)) << n;
        EXPECT_EQ (c.jitter, 0.0) << n;

        const auto expected = referenceFactor (a);
        EXPECT_LT (largestDifference (c.lower.values, expected.values), 1e-12) << n;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                ASSERT_EQ (c.lower.at (i, j), 0.0) << n << ": " << i << ", " << j;

        MersenneTwister64 g (static_cast<std::uint64_t> (1000 + n));
        std::vector<double> b (static_cast<std::size_t> (n));
        for (auto& x : b)
            x = uniformDraw (g) - 0.5;
        EXPECT_LT (largestDifference (c.solve (b), referenceSolve (expected, b)), 1e-10) << n;

        const auto inverse = inverseOf (c);
        EXPECT_LT (largestDifference (inverse.values, referenceInverse (expected).values), 1e-10) << n;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                ASSERT_EQ (inverse.at (i, j), inverse.at (j, i)) << n << ": " << i << ", " << j;
    }
}

TEST (Cholesky, ReusedBuffersGiveTheSameBitsAsFreshOnes)
{
    // One object factorises matrices of changing sizes, and one result takes inverses of changing
    // sizes: nothing left from an earlier call may leak into a later one.
    Cholesky reused;
    Matrix reusedInverse (70, 70, 123.0);
    for (int n : { 70, 33, 70, 5, 70 })
    {
        const auto a = randomPositiveDefinite (n, 100 + static_cast<std::uint64_t> (n));
        Cholesky fresh;
        ASSERT_TRUE (fresh.compute (a));
        ASSERT_TRUE (reused.compute (a));
        EXPECT_EQ (reused.lower.values, fresh.lower.values) << n;

        reused.inverseInto (reusedInverse);
        EXPECT_EQ (reusedInverse.values, inverseOf (fresh).values) << n;
    }
}

TEST (Cholesky, NotPositiveDefiniteLateInTheMatrixIsReported)
{
    // The identity with an indefinite pair [[1, 2], [2, 1]] (eigenvalue -1) in rows 40 and 41: the
    // first block of columns goes through, the pivot of row 41 cannot, with any jitter on the ladder.
    Matrix a (50, 50, 0.0);
    for (int i = 0; i < 50; ++i)
        a.at (i, i) = 1.0;
    a.at (40, 41) = a.at (41, 40) = 2.0;

    Cholesky c;
    EXPECT_FALSE (c.factor (a, 0.0));
    EXPECT_FALSE (c.compute (a));
    EXPECT_EQ (c.jitter, 0.1);
    EXPECT_EQ (c.lower.at (40, 40), std::sqrt (1.1)); // the columns before the failed pivot stay
}

} // namespace quorvane::guess
