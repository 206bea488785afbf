/*
 * Sizes the row-major storage and does the arithmetic on it, with operands of unequal length cut
 * to the shorter one rather than rejected. Multiplying by a vector and the vector form of dot both
 * run through the pointer form of dot, so they share its fixed summation order.
 */
#include "Matrix.h"

#include <algorithm>

namespace quorvane::guess
{

Matrix::Matrix (int rowCount, int columnCount, double fill)
    : rows (std::max (rowCount, 0)),
      cols (std::max (columnCount, 0)),
      values (static_cast<std::size_t> (rows) * static_cast<std::size_t> (cols), fill)
{
}

void Matrix::reshape (int rowCount, int columnCount, double fill)
{
    rows = std::max (rowCount, 0);
    cols = std::max (columnCount, 0);
    values.assign (static_cast<std::size_t> (rows) * static_cast<std::size_t> (cols), fill);
}

Matrix& Matrix::operator+= (const Matrix& other) noexcept
{
    // Entries are matched by their place in the storage, not by row and column: a 2 x 3 and a 3 x
    // 2 matrix add all six.
    const auto count = std::min (values.size(), other.values.size());
    for (std::size_t k = 0; k < count; ++k)
        values[k] += other.values[k];
    return *this;
}

std::vector<double> Matrix::multiply (const std::vector<double>& v) const
{
    std::vector<double> result (static_cast<std::size_t> (rows), 0.0);
    const auto used = std::min (static_cast<std::size_t> (cols), v.size());

    for (int i = 0; i < rows; ++i)
    {
        result[static_cast<std::size_t> (i)] = dot (rowData (i), v.data(), used);
    }
    return result;
}

double dot (const std::vector<double>& a, const std::vector<double>& b) noexcept
{
    return dot (a.data(), b.data(), std::min (a.size(), b.size()));
}

double dot (const double* a, const double* b, std::size_t count) noexcept
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        s0 += a[k] * b[k];
        s1 += a[k + 1] * b[k + 1];
        s2 += a[k + 2] * b[k + 2];
        s3 += a[k + 3] * b[k + 3];
    }
    // Up to three left-over products go into s0: with count 6 it sums products 0, 4 and 5.
    for (; k < count; ++k)
        s0 += a[k] * b[k];
    return (s0 + s1) + (s2 + s3);
}

} // namespace quorvane::guess
