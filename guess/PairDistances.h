#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace quorvane::guess
{

/** The squared channel distances between every pair of a list of points that grows at its end and
    loses points anywhere (the guess engine's history), kept from one refit to the next.

    Each point owns a row, made when the point is appended and never changed afterwards, holding its
    distances to the points that were there before it. A pair's distances live in the row of the
    later point, at the slot of the earlier one; slots are small numbers given out when points arrive
    and taken back when they leave, so a row never holds more than (points + 1) blocks. Rows are
    immutable and shared: copying a table (for a proposal's copy of the engine, or into the model)
    copies one pointer per point, and appending costs one row of distances to the existing points. */
class PairDistances
{
public:
    explicit PairDistances (int channelCount = 0);

    int size() const noexcept { return static_cast<int> (points.size()); }
    int channels() const noexcept { return channelCount; }

    /** The `channels()` distances between points i and j (i != j, both below size()). */
    const double* pair (int i, int j) const noexcept
    {
        if (i < j)
            std::swap (i, j);
        const auto& later = points[static_cast<std::size_t> (i)];
        return later.earlier->data() + static_cast<std::size_t> (points[static_cast<std::size_t> (j)].slot) * static_cast<std::size_t> (channelCount);
    }

    /** Appends a point; measure (k, out) writes its channel distances to point k into out. */
    template <typename Measure>
    void append (Measure&& measure)
    {
        const int slot = freeSlot();
        auto row = std::make_shared<std::vector<double>> (rowLength(), 0.0);
        for (int k = 0; k < size(); ++k)
            measure (k, row->data() + static_cast<std::size_t> (points[static_cast<std::size_t> (k)].slot) * static_cast<std::size_t> (channelCount));
        points.push_back ({ slot, std::move (row) });
    }

    /** Drops point `index`; the later points move down by one. Out of range: nothing happens. */
    void remove (int index);

    void clear() noexcept { points.clear(); }

private:
    struct Point
    {
        int slot = 0;
        std::shared_ptr<const std::vector<double>> earlier; // distances to earlier points, by their slot
    };

    int freeSlot() const;
    std::size_t rowLength() const noexcept;

    int channelCount = 0;
    std::vector<Point> points;
};

} // namespace quorvane::guess
