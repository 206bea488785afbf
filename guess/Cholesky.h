#pragma once

#include "Matrix.h"

#include <vector>

namespace quorvane::guess
{

/** Cholesky factorisation A + jitter I = L L^T of a symmetric matrix, with a growing diagonal jitter
    for matrices that are only just positive definite (kernel matrices of nearly equal points).

    Only the diagonal and the lower triangle of A are read. A failed factorisation is reported by
    compute() returning false and is never hidden: the caller decides what to do without a factor.
    solve, inverseInto and logDeterminant are meaningful only after a successful compute. */
struct Cholesky
{
    Matrix lower;        // L, n x n, zero above the diagonal
    double jitter = 0.0; // the amount added to the diagonal of A by the attempt that produced `lower`

    /** Tries A as it is, then A + k s I for k = 1e-10, 1e-9, ... 0.1 (each 10 times the one before,
        in double precision), where s is the mean diagonal of A (1 when that is not positive).
        True at the first success; after eleven failed attempts false, with the last partial factor
        and jitter = 0.1 s kept. */
    bool compute (const Matrix& a);

    /** One attempt on A + jitter I, blocked and right-looking, in the storage of `lower` (allocated
        only when the size changes). Fails as soon as a pivot is not a positive finite number; the
        columns finished before it stay. */
    bool factor (const Matrix& a, double jitterToAdd);

    /** x with A x = b, by forward then backward substitution with L. b must hold at least n values
        (missing ones count as 0). */
    std::vector<double> solve (const std::vector<double>& b) const;

    /** A^-1 as L^-T L^-1, exactly symmetric, written into `result`, whose storage is reused when it
        already has the size. Only for a caller that needs the matrix itself (the preference model
        adds W to K^-1); a product with the inverse is a solve. */
    void inverseInto (Matrix& result) const;

    /** log det A = 2 sum log L[i][i]; 0 for an empty factor. */
    double logDeterminant() const noexcept;

    int size() const noexcept { return lower.rows; }

private:
    std::vector<double> packedPanel; // workspace of factor, kept to spare an allocation per call
};

} // namespace quorvane::guess
