#include "Cholesky.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvane::guess
{

namespace
{
    // Four doubles that the compiler maps onto whatever vector registers the target has. Each lane
    // is an independent output entry: no sum is ever reordered across lanes, so the results do not
    // depend on the register width.
    using Lanes = double __attribute__ ((vector_size (4 * sizeof (double))));

    // Loads and stores take the vector by reference: a vector passed by value would depend on
    // which instruction set the caller was built for.
    inline void load (Lanes& v, const double* p) noexcept { std::memcpy (&v, p, sizeof v); }
    inline void store (double* p, const Lanes& v) noexcept { std::memcpy (p, &v, sizeof v); }

// The kernels are built twice where the compiler can: for AVX2, which holds four lanes in one
// register, and for the baseline. Neither contracts multiply-adds, so both give the same bits.
// Not under a sanitizer: GCC resolves the clones at load, before a sanitizer's runtime is set up,
// and a thread-sanitized program dies there.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_ADDRESS__) \
    && ! defined(__SANITIZE_THREAD__)
    #define QUORVANE_VECTOR_KERNEL __attribute__ ((target_clones ("avx2", "default")))
#else
    #define QUORVANE_VECTOR_KERNEL
#endif

    // Columns factorised together; the rest of the matrix is updated once per block of this many.
    // 32 keeps a packed block of a 256-row matrix (64 KB) in the level-2 cache beside its rows.
    constexpr int blockColumns = 32;

    /** Factorisation of the columns [begin, end) of L below and on the diagonal, where the columns
        before `begin` have already been taken out of them; at most `blockColumns` of them. The
        diagonal block first, then the rows below it, four at a time with one row in each lane: each
        finished column is taken out of the later ones at once, so the lanes never wait on a long
        dependent sum. Every entry sees the same subtractions in the same order either way.
        False at the first pivot that is not a positive finite number. */
    QUORVANE_VECTOR_KERNEL
    bool factorPanel (Matrix& l, int begin, int end) noexcept
    {
        const int n = l.rows;
        const int width = end - begin;
        double pivots[blockColumns];
        double columns[blockColumns][blockColumns]; // columns[j][c] = L[begin + c][begin + j]

        for (int j = 0; j < width; ++j)
        {
            double* rowJ = l.rowData (begin + j);
            const double d = rowJ[begin + j];
            if (! (d > 0.0) || ! std::isfinite (d)) // also rejects -0 and NaN
                return false;
            const double pivot = std::sqrt (d);
            rowJ[begin + j] = pivot;
            pivots[j] = pivot;

            for (int c = j + 1; c < width; ++c)
            {
                double* rowC = l.rowData (begin + c);
                rowC[begin + j] /= pivot;
                columns[j][c] = rowC[begin + j];
            }
            for (int c = j + 1; c < width; ++c)
            {
                double* rowC = l.rowData (begin + c);
                const double a = rowC[begin + j];
                for (int c2 = j + 1; c2 <= c; ++c2)
                    rowC[begin + c2] -= a * columns[j][c2];
            }
        }

        int i = end;
        for (; i + 4 <= n; i += 4)
        {
            double* rows[4] = { l.rowData (i) + begin, l.rowData (i + 1) + begin, l.rowData (i + 2) + begin, l.rowData (i + 3) + begin };
            Lanes x[blockColumns];
            for (int c = 0; c < width; ++c)
                x[c] = Lanes { rows[0][c], rows[1][c], rows[2][c], rows[3][c] };
            for (int j = 0; j < width; ++j)
            {
                x[j] /= pivots[j];
                for (int c = j + 1; c < width; ++c)
                    x[c] -= x[j] * columns[j][c];
            }
            for (int c = 0; c < width; ++c)
                for (int r = 0; r < 4; ++r)
                    rows[r][c] = x[c][r];
        }
        for (; i < n; ++i)
        {
            double* row = l.rowData (i) + begin;
            for (int j = 0; j < width; ++j)
            {
                row[j] /= pivots[j];
                for (int c = j + 1; c < width; ++c)
                    row[c] -= row[j] * columns[j][c];
            }
        }
        return true;
    }

    /** C[i][j] -= sum over k of L[i][k] L[j][k] for every first <= j <= i < n, with k over the
        columns [begin, end): the trailing update after a factorised panel. `packed` receives the
        panel's rows from `first` on, transposed (packed[k m + j - first], m = n - first), so that the
        innermost loop runs along contiguous memory for both operands. */
    QUORVANE_VECTOR_KERNEL
    void updateTrailing (Matrix& l, int begin, int end, int first, std::vector<double>& packed)
    {
        const int n = l.rows;
        const int m = n - first;
        const int width = end - begin;
        if (m <= 0 || width <= 0)
            return;

        packed.resize (static_cast<std::size_t> (m) * static_cast<std::size_t> (width));
        for (int j = 0; j < m; ++j)
        {
            const double* row = l.rowData (first + j) + begin;
            for (int k = 0; k < width; ++k)
                packed[static_cast<std::size_t> (k) * static_cast<std::size_t> (m) + static_cast<std::size_t> (j)] = row[k];
        }
        const double* p = packed.data();

        // One element, for the ragged edges: the same order of subtraction as the tiles.
        auto updateOne = [&] (double* rowI, const double* panelI, int j)
        {
            double c = rowI[j];
            for (int k = 0; k < width; ++k)
                c -= panelI[k] * p[static_cast<std::size_t> (k) * static_cast<std::size_t> (m) + static_cast<std::size_t> (j - first)];
            rowI[j] = c;
        };

        int i0 = first;
        for (; i0 + 4 <= n; i0 += 4)
        {
            double* rows[4];
            const double* panels[4];
            for (int r = 0; r < 4; ++r)
            {
                rows[r] = l.rowData (i0 + r);
                panels[r] = rows[r] + begin;
            }

            // Columns first ... i0 are below the diagonal in all four rows: 4 x 8 tiles.
            int j = first;
            for (; j + 8 <= i0 + 1; j += 8)
            {
                Lanes c[4][2];
                for (int r = 0; r < 4; ++r)
                {
                    load (c[r][0], rows[r] + j);
                    load (c[r][1], rows[r] + j + 4);
                }
                const double* column = p + (j - first);
                for (int k = 0; k < width; ++k, column += m)
                {
                    Lanes b0, b1;
                    load (b0, column);
                    load (b1, column + 4);
                    for (int r = 0; r < 4; ++r)
                    {
                        const double a = panels[r][k];
                        c[r][0] -= a * b0;
                        c[r][1] -= a * b1;
                    }
                }
                for (int r = 0; r < 4; ++r)
                {
                    store (rows[r] + j, c[r][0]);
                    store (rows[r] + j + 4, c[r][1]);
                }
            }
            for (int r = 0; r < 4; ++r)
                for (int jr = j; jr <= i0 + r; ++jr)
                    updateOne (rows[r], panels[r], jr);
        }
        for (; i0 < n; ++i0)
        {
            double* rowI = l.rowData (i0);
            for (int j = first; j <= i0; ++j)
                updateOne (rowI, rowI + begin, j);
        }
    }

    /** Rows [low, high] of U = L^-T in the upper triangle of `u` (diagonal included), given the rows
        below `high` already done: U[j][j] = 1 / L[j][j] and, for c > j,
        U[j][c] = -U[j][j] sum over j < k <= c of L[k][j] U[k][c], the sum running up in k. The rows
        of a group of four share the loads of every finished row below the group, eight columns at
        a time; inside the group the rows finish from the bottom. */
    QUORVANE_VECTOR_KERNEL
    void invertRows (const Matrix& l, Matrix& u, int low, int high) noexcept
    {
        const int n = l.rows;
        const int groupSize = high - low + 1;
        for (int j = low; j <= high; ++j)
            std::fill (u.rowData (j) + j + 1, u.rowData (j) + n, 0.0);

        // U[j][c] += L[k][j] U[k][c] for every row j of the group, k in [kFrom, kTo) and c in
        // [max(k, cFrom), cTo), one k after the other.
        auto addProducts = [&] (int kFrom, int kTo, int cFrom, int cTo)
        {
            for (int k = kFrom; k < kTo; ++k)
                for (int j = low; j <= high; ++j)
                {
                    const double a = l.at (k, j);
                    double* rowJ = u.rowData (j);
                    const double* rowK = u.rowData (k);
                    for (int c = std::max (k, cFrom); c < cTo; ++c)
                        rowJ[c] += a * rowK[c];
                }
        };

        // Columns c0 ... c0 + 7 take the rows k < c0 as whole tiles; the triangle of rows inside
        // the columns afterwards, one entry at a time in the same order of k.
        auto addTriangle = [&] (int c0, int width) { addProducts (std::max (c0, high + 1), c0 + width, c0, c0 + width); };

        int c0 = high + 1;
        for (; c0 + 8 <= n; c0 += 8)
        {
            if (groupSize == 4)
            {
                Lanes acc[4][2];
                for (int r = 0; r < 4; ++r)
                    acc[r][0] = acc[r][1] = Lanes {};
                for (int k = high + 1; k < c0; ++k)
                {
                    const double* rowK = u.rowData (k) + c0;
                    Lanes b0, b1;
                    load (b0, rowK);
                    load (b1, rowK + 4);
                    const double* lowerK = l.rowData (k) + low;
                    for (int r = 0; r < 4; ++r)
                    {
                        const double a = lowerK[r];
                        acc[r][0] += a * b0;
                        acc[r][1] += a * b1;
                    }
                }
                for (int r = 0; r < 4; ++r)
                {
                    store (u.rowData (low + r) + c0, acc[r][0]);
                    store (u.rowData (low + r) + c0 + 4, acc[r][1]);
                }
            }
            else
            {
                addProducts (high + 1, c0, c0, c0 + 8);
            }
            addTriangle (c0, 8);
        }
        if (c0 < n)
        {
            addProducts (high + 1, c0, c0, n);
            addTriangle (c0, n - c0);
        }

        for (int j = high; j >= low; --j)
        {
            double* rowJ = u.rowData (j);
            for (int k = j + 1; k <= high; ++k)
            {
                const double* rowK = u.rowData (k);
                const double a = l.at (k, j);
                for (int c = k; c < n; ++c)
                    rowJ[c] += a * rowK[c];
            }
            const double diagonal = 1.0 / l.at (j, j);
            for (int c = j + 1; c < n; ++c)
                rowJ[c] *= -diagonal;
            rowJ[j] = diagonal;
        }
    }

    /** Sum over k in [from, n) of a[k] b[k], in four lanes added pairwise at the end. */
    QUORVANE_VECTOR_KERNEL
    double laneDot (const double* a, const double* b, int from, int n) noexcept
    {
        Lanes s {}, x, y;
        int k = from;
        for (; k + 4 <= n; k += 4)
        {
            load (x, a + k);
            load (y, b + k);
            s += x * y;
        }
        double tail = 0.0;
        for (; k < n; ++k)
            tail += a[k] * b[k];
        return ((s[0] + s[1]) + (s[2] + s[3])) + tail;
    }

    /** Row i of S = U U^T below and on the diagonal: S[i][j] = sum over k >= i of U[i][k] U[j][k],
        stored in the lower triangle of `u`, whose upper triangle still holds U. Four rows j at a
        time share the loads of row i. */
    QUORVANE_VECTOR_KERNEL
    void productRow (Matrix& u, int i) noexcept
    {
        const int n = u.rows;
        double* rowI = u.rowData (i);
        int j = 0;
        for (; j + 4 <= i; j += 4)
        {
            const double* r0 = u.rowData (j);
            const double* r1 = u.rowData (j + 1);
            const double* r2 = u.rowData (j + 2);
            const double* r3 = u.rowData (j + 3);
            Lanes s0 {}, s1 {}, s2 {}, s3 {}, a, b;
            int k = i;
            for (; k + 4 <= n; k += 4)
            {
                load (a, rowI + k);
                load (b, r0 + k);
                s0 += a * b;
                load (b, r1 + k);
                s1 += a * b;
                load (b, r2 + k);
                s2 += a * b;
                load (b, r3 + k);
                s3 += a * b;
            }
            double t0 = 0.0, t1 = 0.0, t2 = 0.0, t3 = 0.0;
            for (; k < n; ++k)
            {
                t0 += rowI[k] * r0[k];
                t1 += rowI[k] * r1[k];
                t2 += rowI[k] * r2[k];
                t3 += rowI[k] * r3[k];
            }
            rowI[j] = ((s0[0] + s0[1]) + (s0[2] + s0[3])) + t0;
            rowI[j + 1] = ((s1[0] + s1[1]) + (s1[2] + s1[3])) + t1;
            rowI[j + 2] = ((s2[0] + s2[1]) + (s2[2] + s2[3])) + t2;
            rowI[j + 3] = ((s3[0] + s3[1]) + (s3[2] + s3[3])) + t3;
        }
        for (; j < i; ++j)
            rowI[j] = laneDot (rowI, u.rowData (j), i, n);
        rowI[i] = laneDot (rowI, rowI, i, n); // last: U[i][i] is part of every sum above
    }
}

bool Cholesky::compute (const Matrix& a)
{
    double meanDiagonal = 1.0;
    if (a.rows >= 1 && a.cols == a.rows)
    {
        double sum = 0.0;
        for (int i = 0; i < a.rows; ++i)
            sum += a.at (i, i);
        meanDiagonal = sum / a.rows;
    }

    if (factor (a, 0.0))
        return true;

    const double scale = meanDiagonal > 0.0 ? meanDiagonal : 1.0; // also 1 for a NaN mean
    double k = 1e-10;
    for (int attempt = 0; attempt < 10; ++attempt, k *= 10.0)
        if (factor (a, k * scale))
            return true;
    return false;
}

bool Cholesky::factor (const Matrix& a, double jitterToAdd)
{
    const int n = a.rows;
    jitter = jitterToAdd;

    // The buffer is reused, also across sizes: only the lower triangle is ever written, so the
    // zeros above the diagonal from its reshape stay.
    if (lower.rows != n || lower.cols != n)
        lower.reshape (n, n);
    if (n >= 1 && a.cols != n)
        return false;

    for (int i = 0; i < n; ++i)
    {
        std::copy (a.rowData (i), a.rowData (i) + i + 1, lower.rowData (i));
        lower.at (i, i) += jitterToAdd;
    }

    // Right-looking: factorise a block of columns, then take it out of everything to its right at
    // once, so the bulk of the work is one cache-friendly update per block.
    for (int begin = 0; begin < n; begin += blockColumns)
    {
        const int end = std::min (begin + blockColumns, n);
        if (! factorPanel (lower, begin, end))
            return false;
        updateTrailing (lower, begin, end, end, packedPanel);
    }
    return true;
}

std::vector<double> Cholesky::solve (const std::vector<double>& b) const
{
    const int n = lower.rows;
    std::vector<double> x (static_cast<std::size_t> (n), 0.0);

    // Forward: L y = b, y[i] = (b[i] - sum_{k<i} L[i][k] y[k]) / L[i][i].
    for (int i = 0; i < n; ++i)
    {
        const double* row = lower.rowData (i);
        const double bi = static_cast<std::size_t> (i) < b.size() ? b[static_cast<std::size_t> (i)] : 0.0;
        x[static_cast<std::size_t> (i)] = (bi - dot (row, x.data(), static_cast<std::size_t> (i))) / row[i];
    }

    // Backward: L^T x = y, x[i] = (y[i] - sum_{k>i} L[k][i] x[k]) / L[i][i]. Row k of L holds the
    // column of L^T, so once x[k] is known it is taken out of every earlier entry in one pass along
    // that row instead of striding down the columns.
    for (int k = n - 1; k >= 0; --k)
    {
        const double* row = lower.rowData (k);
        const double xk = x[static_cast<std::size_t> (k)] / row[k];
        x[static_cast<std::size_t> (k)] = xk;
        for (int i = 0; i < k; ++i)
            x[static_cast<std::size_t> (i)] -= row[i] * xk;
    }
    return x;
}

void Cholesky::inverseInto (Matrix& result) const
{
    // A^-1 = L^-T L^-1 = U U^T with U = L^-T upper triangular. U is built in the upper triangle of
    // the result, from the last row up in groups; then each row of U U^T goes into the lower
    // triangle, which no later row of the product reads; finally the lower triangle is mirrored,
    // so the result is exactly symmetric.
    const int n = lower.rows;
    if (result.rows != n || result.cols != n)
        result.reshape (n, n);

    constexpr int group = 4;
    for (int high = n - 1; high >= 0; high -= group)
        invertRows (lower, result, std::max (high - group + 1, 0), high);

    for (int i = 0; i < n; ++i)
        productRow (result, i);

    // In square tiles, so that the column writes stay within a few cache lines at a time.
    constexpr int tile = 16;
    for (int i0 = 0; i0 < n; i0 += tile)
        for (int j0 = 0; j0 <= i0; j0 += tile)
            for (int i = i0; i < std::min (i0 + tile, n); ++i)
            {
                const double* rowI = result.rowData (i);
                for (int j = j0; j < std::min (j0 + tile, i); ++j)
                    result.at (j, i) = rowI[j];
            }
}

double Cholesky::logDeterminant() const noexcept
{
    double sum = 0.0;
    for (int i = 0; i < lower.rows; ++i)
        sum += std::log (lower.at (i, i));
    return 2.0 * sum;
}

} // namespace quorvane::guess
