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

Matrix& Matrix::operator+= (const Matrix& other) noexcept
{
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
        const double* row = values.data() + static_cast<std::size_t> (i) * static_cast<std::size_t> (cols);
        double sum = 0.0;
        for (std::size_t j = 0; j < used; ++j)
            sum += row[j] * v[j];
        result[static_cast<std::size_t> (i)] = sum;
    }
    return result;
}

double dot (const std::vector<double>& a, const std::vector<double>& b) noexcept
{
    const auto count = std::min (a.size(), b.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k)
        sum += a[k] * b[k];
    return sum;
}

} // namespace quorvane::guess
