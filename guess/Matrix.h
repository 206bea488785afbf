#pragma once

#include <cstddef>
#include <vector>

namespace quorvane::guess
{

/** A dense matrix of doubles in row-major order: M[i][j] is values[i * cols + j].
    Sized for the preference model (at most a few hundred rows); a plain value type. */
struct Matrix
{
    int rows = 0;
    int cols = 0;
    std::vector<double> values;

    Matrix() = default;

    /** rows x cols entries, all equal to fill; a negative size counts as 0. */
    Matrix (int rowCount, int columnCount, double fill = 0.0);

    /** Gives the matrix that shape with every entry equal to fill, as the constructor would, but
        keeps the storage when it is large enough: a matrix that shrinks and grows again allocates
        (and first touches) no new memory. */
    void reshape (int rowCount, int columnCount, double fill = 0.0);

    double& at (int row, int column) noexcept { return values[offset (row, column)]; }
    double at (int row, int column) const noexcept { return values[offset (row, column)]; }
    double* rowData (int row) noexcept { return values.data() + offset (row, 0); }
    const double* rowData (int row) const noexcept { return values.data() + offset (row, 0); }

    /** Adds the other matrix entry by entry over the first min(own count, other count) entries of
        `values` (matrices of one shape add as usual). */
    Matrix& operator+= (const Matrix& other) noexcept;

    /** M v: entry i = sum over j < cols of M[i][j] v[j]. A v shorter than cols counts as padded with
        zeros; with cols <= 0 every entry is 0. */
    std::vector<double> multiply (const std::vector<double>& v) const;

private:
    std::size_t offset (int row, int column) const noexcept
    {
        return static_cast<std::size_t> (row) * static_cast<std::size_t> (cols) + static_cast<std::size_t> (column);
    }
};

/** Sum of a[i] b[i] over i < min(a.size(), b.size()); 0 when either is empty. */
double dot (const std::vector<double>& a, const std::vector<double>& b) noexcept;

/** Sum of a[i] b[i] over i < count. Four interleaved partial sums let the compiler keep several
    multiply-adds in flight (and vectorise them) without reordering arithmetic behind our back; the
    order is fixed, so equal inputs always give bit-equal results. */
double dot (const double* a, const double* b, std::size_t count) noexcept;

} // namespace quorvane::guess
