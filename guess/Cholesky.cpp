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

        double d = a.at (j, j) + jitterToAdd;
        for (int k = 0; k < j; ++k)
            d -= rowJ[k] * rowJ[k];

        if (! (d > 0.0) || ! std::isfinite (d)) // also rejects -0 and NaN
            return false;

        const double pivot = std::sqrt (d);
        lower.at (j, j) = pivot;

        for (int i = j + 1; i < n; ++i)
        {
            const double* rowI = lower.rowData (i);
            double s = a.at (i, j);
            for (int k = 0; k < j; ++k)
                s -= rowI[k] * rowJ[k];
            lower.at (i, j) = s / pivot;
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
        double s = static_cast<std::size_t> (i) < b.size() ? b[static_cast<std::size_t> (i)] : 0.0;
        for (int k = 0; k < i; ++k)
            s -= row[k] * x[static_cast<std::size_t> (k)];
        x[static_cast<std::size_t> (i)] = s / row[i];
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
    const int n = lower.rows;
    Matrix result (n, n, 0.0);
    std::vector<double> unit (static_cast<std::size_t> (n), 0.0);

    for (int i = 0; i < n; ++i)
    {
        unit[static_cast<std::size_t> (i)] = 1.0;
        const auto column = solve (unit);
        unit[static_cast<std::size_t> (i)] = 0.0;
        for (int r = 0; r < n; ++r)
            result.at (r, i) = column[static_cast<std::size_t> (r)];
    }

    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
        {
            const double mean = (result.at (i, j) + result.at (j, i)) / 2.0;
            result.at (i, j) = mean;
            result.at (j, i) = mean;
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
