#include "Cholesky.h"

#include <cmath>

namespace quorvane::guess
{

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
    lower = Matrix (n, n, 0.0);
    jitter = jitterToAdd;

    if (n >= 1 && a.cols != n)
        return false;

    for (int j = 0; j < n; ++j)
    {
        const double* rowJ = lower.rowData (j);

        const double d = a.at (j, j) + jitterToAdd - dot (rowJ, rowJ, static_cast<std::size_t> (j));

        if (! (d > 0.0) || ! std::isfinite (d)) // also rejects -0 and NaN
            return false;

        const double pivot = std::sqrt (d);
        lower.at (j, j) = pivot;

        for (int i = j + 1; i < n; ++i)
        {
            const double* rowI = lower.rowData (i);
            lower.at (i, j) = (a.at (i, j) - dot (rowI, rowJ, static_cast<std::size_t> (j))) / pivot;
        }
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

Matrix Cholesky::inverse() const
{
    // A^-1 = L^-T L^-1. Column j of L^-1 solves L x = e_j, whose entries above j are zero:
    // x[j] = 1 / L[j][j], x[i] = -(sum_{j<=k<i} L[i][k] x[k]) / L[i][i]. The columns are kept as the
    // rows of `inverseFactorT` (that is, (L^-1)^T, upper triangular) so that both passes read memory
    // in order. A^-1[i][j] = sum_{k>=max(i,j)} L^-1[k][i] L^-1[k][j], computed once per pair, so the
    // result is exactly symmetric.
    const int n = lower.rows;
    Matrix inverseFactorT (n, n, 0.0);
    for (int j = 0; j < n; ++j)
    {
        double* x = inverseFactorT.rowData (j);
        x[j] = 1.0 / lower.at (j, j);
        for (int i = j + 1; i < n; ++i)
        {
            const double* row = lower.rowData (i);
            x[i] = -dot (row + j, x + j, static_cast<std::size_t> (i - j)) / row[i];
        }
    }

    Matrix result (n, n, 0.0);
    for (int i = 0; i < n; ++i)
    {
        const double* xi = inverseFactorT.rowData (i);
        for (int j = i; j < n; ++j)
        {
            const double* xj = inverseFactorT.rowData (j);
            const double s = dot (xi + j, xj + j, static_cast<std::size_t> (n - j));
            result.at (i, j) = s;
            result.at (j, i) = s;
        }
    }
    return result;
}

double Cholesky::logDeterminant() const noexcept
{
    double sum = 0.0;
    for (int i = 0; i < lower.rows; ++i)
        sum += std::log (lower.at (i, i));
    return 2.0 * sum;
}

} // namespace quorvane::guess
