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
            table.append ([&] (int k, double* out)
            {
                for (int c = 0; c < channels; ++c)
                    out[c] = (c + 1) * std::abs (label - labels[static_cast<std::size_t> (k)]);
            });
            labels.push_back (label);
        }

        void remove (int index)
        {
            table.remove (index);
            labels.erase (labels.begin() + index);
        }

        void expectMatches (const char* where) const
        {
            ASSERT_EQ (table.size(), static_cast<int> (labels.size())) << where;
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

    copy.remove (0);
    copy.add (27.0);
    original.add (81.0);
    original.expectMatches ("original");
    copy.expectMatches ("copy");
}

TEST (PairDistances, FullTableReadsTheLowerHalf)
{
    // Pair (i, j) of a 3-point full table at ((i 3 + j) 2 + c); the upper half holds values the
    // table must not read.
    std::vector<double> full (3 * 3 * 2, -1.0);
    auto at = [&] (int i, int j, int c) -> double& { return full[static_cast<std::size_t> ((i * 3 + j) * 2 + c)]; };
    at (1, 0, 0) = 10.0;
    at (1, 0, 1) = 11.0;
    at (2, 0, 0) = 20.0;
    at (2, 0, 1) = 21.0;
    at (2, 1, 0) = 30.0;
    at (2, 1, 1) = 31.0;

    const auto table = PairDistances::fromFull (3, 2, full);
    ASSERT_EQ (table.size(), 3);
    EXPECT_EQ (table.pair (0, 1)[1], 11.0);
    EXPECT_EQ (table.pair (2, 0)[0], 20.0);
    EXPECT_EQ (table.pair (1, 2)[1], 31.0);

    EXPECT_EQ (PairDistances::fromFull (3, 2, std::vector<double> (17, 0.0)).size(), 0); // too short
}

} // namespace quorvane::guess
