// Every filter type across the corners of its controls, fed a second of
// full-scale white noise: the output must stay finite and bounded. The bound
// sits well above what the most resonant setting reaches (a low-pass peak of
// 1 / 0.02 on a narrow band of noise) and far below what a runaway loop does.

#include "FilterFixture.h"
#include "SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane::engine
{
namespace
{
constexpr float outputBound = 64.0f;

class FilterStability : public ::testing::TestWithParam<double>
{
};

TEST_P (FilterStability, FullScaleNoiseStaysFiniteAndBounded)
{
    const double sampleRate = GetParam();
    const auto length = static_cast<std::size_t> (sampleRate);
    const auto leftNoise = testing::whiteNoise (length, 1);
    const auto rightNoise = testing::whiteNoise (length, 2);
    const float cutoffs[] = { 20.0f, 1000.0f, static_cast<float> (0.45 * sampleRate) };

    for (int type = 0; type < 8; ++type)
        for (const float resonance : { 0.0f, 0.5f, 1.0f })
            for (const float drive : { 0.0f, 1.0f })
                for (const float cutoff : cutoffs)
                    for (const float morph : { 0.0f, 0.5f, 1.0f })
                    {
                        Filter filter;
                        filter.prepare (sampleRate);
                        filter.configure (static_cast<FilterType> (type), cutoff, resonance, drive, morph);

                        float peak = 0.0f;
                        bool finite = true;
                        for (std::size_t n = 0; n < length; ++n)
                        {
                            float left = leftNoise[n];
                            float right = rightNoise[n];
                            filter.process (left, right);
                            finite = finite && std::isfinite (left) && std::isfinite (right);
                            peak = std::max ({ peak, std::abs (left), std::abs (right) });
                        }
                        ASSERT_TRUE (finite && peak < outputBound)
                            << "type " << type << " resonance " << resonance << " drive " << drive << " cutoff "
                            << cutoff << " morph " << morph << ": peak " << peak;
                    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, FilterStability, ::testing::Values (44100.0, 96000.0));

} // namespace
} // namespace quorvane::engine
