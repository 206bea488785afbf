/*
 * Runs a table of per-channel pair distances beside a plain list of labels from which each
 * distance can be recomputed. Every addition and removal goes to both, and the whole table is then
 * compared with the list. This shows that indices stay dense and in order while storage is reused,
 * and that copies stay independent after sharing rows.
 */
#include "guess/PairDistances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvane::guess
{

namespace
{
    constexpr int channels = 3;

    /** Points known by a label; channel c of a pair is (c + 1) |label difference|, so every pair and
        every channel has a value of its own. */
    struct Labelled
    {
        PairDistances table { channels };
        std::vector<double> labels;

        void add (double label)
        {
            // The callback gets an earlier point's index and room for one value per channel. The
            // new label is pushed only afterwards, so index k refers to points already present.
            table.append ([&] (int k, double* out)
            {
                for (int c = 0; c < channels; ++c)
                    out[c] = (c + 1) * std::abs (label - labels[static_cast<std::size_t> (k)]);
            });
            labels.push_back (label);
        }

        void remove (int index)
        {
            // Both sides close the gap: points after the removed index move down by one.
            table.remove (index);
            labels.erase (labels.begin() + index);
        }

        void expectMatches (const char* where) const
        {
            ASSERT_EQ (table.size(), static_cast<int> (labels.size())) << where;
            // Both (i, j) and (j, i) are read, so the order of the indices must not matter. The
            // diagonal is skipped.
            for (int i = 0; i < table.size(); ++i)
                for (int j = 0; j < table.size(); ++j)
                    for (int c = 0; c < channels && i != j; ++c)
                    {
                        ASSERT_EQ (table.pair (i, j)[c], (c + 1) * std::abs (labels[static_cast<std::size_t> (i)] - labels[static_cast<std::size_t> (j)]))
                            << where << ": " << i << ", " << j << ", channel " << c;
                    }
        }
    };
}

TEST (PairDistances, PairsSurviveRemovalsAndReusedPlaces)
{
    Labelled points;
    for (double label : { 1.0, 2.0, 4.0, 8.0, 16.0 })
        points.add (label);
    points.expectMatches ("five appended");

    points.remove (1);
    points.remove (2); // the 8, now at index 2
    points.expectMatches ("two removed");

    points.add (32.0);
    points.add (64.0);
    points.add (128.0);
    points.expectMatches ("freed places reused, then a new one");

    points.remove (0);
    points.remove (static_cast<int> (points.labels.size()) - 1);
    points.add (256.0);
    points.expectMatches ("first and last removed");

    // This bypasses the helper, whose erase on the label list would be undefined for such an
    // index.
    points.table.remove (99); // out of range: nothing happens
    points.table.remove (-1);
    points.expectMatches ("out of range");
}

TEST (PairDistances, CopiesShareRowsButChangeApart)
{
    Labelled original;
    for (double label : { 1.0, 3.0, 9.0 })
        original.add (label);

    Labelled copy = original;
    EXPECT_EQ (copy.table.pair (2, 0), original.table.pair (2, 0)); // the same row, not a copy of it

    // The removal and the new point must not write into a row the original still reads: it keeps
    // 1, 3, 9 while the copy becomes 3, 9, 27.
    copy.remove (0);
    copy.add (27.0);
    original.add (81.0);
    original.expectMatches ("original");
    copy.expectMatches ("copy");
}

} // namespace quorvane::guess
