// Impulse responses of each filter type at 48 kHz, measured as gains at chosen
// frequencies: the figures follow from each topology's transfer function, so
// a filter with the wrong structure, order or coefficient law misses them.

#include "FilterFixture.h"
#include "SignalMeasures.h"

#include <gtest/gtest.h>

#include <numeric>

namespace quorvane::engine
{
namespace
{
using testing::FilterSettings;
using testing::impulseResponse;
using testing::magnitudeAt;

// Equals the default sample rate of impulseResponse, which the tests here leave unpassed. Changing
// one without the other would make gainAt and peakFrequencyBetween read the wrong frequencies.
constexpr double rate = 48000.0;

double gainAt (const std::vector<float>& response, double frequencyHz)
{
    return magnitudeAt (response, frequencyHz, rate);
}

// A transfer function at 0 Hz is the plain sum of its impulse response. The sum keeps its sign, so
// an inverted low-pass gives -1 instead of passing as unity. It holds only if the response has
// died away within the 16384 samples captured, about 0.34 s.
double dcGain (const std::vector<float>& response)
{
    return std::accumulate (response.begin(), response.end(), 0.0);
}

// Attenuation from frequencyHz to the octave above, in dB.
double slopePerOctave (const std::vector<float>& response, double frequencyHz)
{
    // The lower frequency is the numerator, so a falling response gives a positive figure: gains
    // of 0.04 and 0.01 make a ratio of 4, about 12 dB.
    return testing::decibels (gainAt (response, frequencyHz) / gainAt (response, 2.0 * frequencyHz));
}

// The frequency of the largest gain between two frequencies, on a 1 Hz grid
// (a 2^16-point spectrum of the response).
double peakFrequencyBetween (const std::vector<float>& response, double lowHz, double highHz)
{
    constexpr int order = 16;
    const auto spectrum = testing::magnitudeSpectrum (response, order);
    const double binHz = rate / static_cast<double> (1 << order);
    // The casts round down to bins about 0.73 Hz wide, so 200 Hz starts at bin 273, and last
    // itself is excluded. If the range holds no peak, the largest value lies at an edge, so
    // callers need a tolerance much narrower than the range.
    auto first = spectrum.begin() + static_cast<std::ptrdiff_t> (lowHz / binHz);
    auto last = spectrum.begin() + static_cast<std::ptrdiff_t> (highHz / binHz);
    return static_cast<double> (std::max_element (first, last) - spectrum.begin()) * binHz;
}

TEST (FilterResponse, CleanMorphsFromUnityLowPassThroughUnityBandPassToHighPass)
{
    // The braces fill FilterSettings in order: type, cutoff, resonance, drive, morph.
    const auto low = impulseResponse ({ FilterType::Clean, 1000.0f, 0.5f, 0.0f, 0.0f });
    EXPECT_NEAR (dcGain (low), 1.0, 1e-4);
    EXPECT_LT (gainAt (low, 8000.0), 0.02);

    const auto band = impulseResponse ({ FilterType::Clean, 1000.0f, 0.5f, 0.0f, 0.5f });
    EXPECT_NEAR (gainAt (band, 1000.0), 1.0, 1e-3);
    EXPECT_NEAR (dcGain (band), 0.0, 1e-4);
    EXPECT_LT (gainAt (band, 250.0), 0.5);
    EXPECT_LT (gainAt (band, 4000.0), 0.5);

    const auto high = impulseResponse ({ FilterType::Clean, 1000.0f, 0.5f, 0.0f, 1.0f });
    EXPECT_NEAR (dcGain (high), 0.0, 1e-4);
    EXPECT_NEAR (gainAt (high, 20000.0), 1.0, 0.01);
}

TEST (FilterResponse, CleanResonancePeakIsOneOverItsDamping)
{
    // k = 2 - 1.98 r: at full resonance the low-pass gains 1 / 0.02 at the cutoff.
    for (const float resonance : { 0.0f, 0.5f, 1.0f })
    {
        const auto response = impulseResponse ({ FilterType::Clean, 1000.0f, resonance, 0.0f, 0.0f });
        // The expected gains are 0.5, about 0.99 and 50, so the tolerance is 1 % of each; one
        // absolute tolerance could not suit both ends.
        EXPECT_NEAR (gainAt (response, 1000.0), 1.0 / (2.0 - 1.98 * resonance), 0.01 / (2.0 - 1.98 * resonance))
            << "resonance " << resonance;
    }
}

TEST (FilterResponse, LadderFallsTwiceAsSteeplyAsTheStateVariableFilter)
{
    const auto svf = impulseResponse ({ FilterType::Clean, 200.0f, 0.0f, 0.0f, 0.0f });
    const auto ladder = impulseResponse ({ FilterType::Ladder, 200.0f, 0.0f, 0.0f, 0.0f });

    // Three octaves above the cutoff the slopes have nearly settled. With k = 2 the low-pass is 1
    // / (1 + x^2) for x = f/fc, so x = 8 and x = 16 give 257 / 65, about 11.9 dB; four poles give
    // twice that.
    const double svfSlope = slopePerOctave (svf, 1600.0);
    const double ladderSlope = slopePerOctave (ladder, 1600.0);
    EXPECT_NEAR (svfSlope, 12.0, 1.0);
    EXPECT_NEAR (ladderSlope, 24.0, 1.5);
    EXPECT_NEAR (ladderSlope / svfSlope, 2.0, 0.15);
}

TEST (FilterResponse, LadderBandAndHighPassMorphs)
{
    const auto band = impulseResponse ({ FilterType::Ladder, 1000.0f, 0.0f, 0.0f, 0.5f });
    EXPECT_NEAR (dcGain (band), 0.0, 1e-4);
    EXPECT_GT (gainAt (band, 1000.0), 4.0 * gainAt (band, 100.0));
    EXPECT_GT (gainAt (band, 1000.0), 4.0 * gainAt (band, 10000.0));

    const auto high = impulseResponse ({ FilterType::Ladder, 1000.0f, 0.0f, 0.0f, 1.0f });
    EXPECT_NEAR (dcGain (high), 0.0, 1e-4);
    EXPECT_NEAR (gainAt (high, 20000.0), 1.0, 0.05);
    // Without feedback the high-pass is four one-pole high-passes in a row:
    // |H| = (f/fc)^4 / (1 + (f/fc)^2)^2.
    for (const double ratio : { 0.2, 0.4 })
    {
        // Ratio 0.2 gives 0.0016 / 1.0816, about -56.6 dB, and 0.4 gives about -34.4 dB. Comparing
        // in decibels keeps the check relative; an absolute tolerance would hardly constrain gains
        // this small.
        const double fourPoles = std::pow (ratio, 4.0) / std::pow (1.0 + ratio * ratio, 2.0);
        EXPECT_NEAR (testing::decibels (gainAt (high, 1000.0 * ratio)), testing::decibels (fourPoles), 0.3)
            << ratio << " of the cutoff";
    }
}

TEST (FilterResponse, ResonantLadderPeaksAtTheCutoff)
{
    const auto response = impulseResponse ({ FilterType::Ladder, 1000.0f, 0.9f, 0.0f, 0.0f });
    // The range starts well above 0 Hz and spans the cutoff on both sides, so a peak displaced by
    // the feedback path shows up as a frequency error.
    EXPECT_NEAR (peakFrequencyBetween (response, 200.0, 5000.0), 1000.0, 50.0);
    EXPECT_GT (gainAt (response, 1000.0), 4.0 * dcGain (response));
}

// The feedback takes bass away: the ladder's low-pass keeps (1 + k/2) / (1 + k)
// of it (k = 4.1 r); the diode ladder's output gain compensates down to
// (1 + 2.05 r) / (1 + 4.1 r) (1 - 0.87 r^4).
TEST (FilterResponse, LadderDcGainsFollowTheirResonanceCompensation)
{
    for (const float resonance : { 0.0f, 0.5f, 0.8f })
    {
        const double k = 4.1 * resonance;
        const auto ladder = impulseResponse ({ FilterType::Ladder, 1000.0f, resonance, 0.0f, 0.0f });
        EXPECT_NEAR (dcGain (ladder), (1.0 + 0.5 * k) / (1.0 + k), 1e-3) << "resonance " << resonance;

        const double r = resonance;
        // At r = 0.8 the first factor is 2.64 / 4.28, about 0.617, which is also the ladder's
        // figure. The second is about 0.644, leaving the diode ladder near 0.397.
        const double diodeExpected = (1.0 + 2.05 * r) / (1.0 + 4.1 * r) * (1.0 - 0.87 * r * r * r * r);
        // The expected value has no morph term: the taps at both ends must pass the same DC level.
        for (const float morph : { 0.0f, 1.0f })
        {
            const auto diode = impulseResponse ({ FilterType::Diode, 1000.0f, resonance, 0.0f, morph });
            EXPECT_NEAR (dcGain (diode), diodeExpected, 1e-3) << "resonance " << resonance << " morph " << morph;
        }
    }
}

TEST (FilterResponse, DiodeMorphTapsFromTheFirstToTheFourthStage)
{
    const auto onePole = impulseResponse ({ FilterType::Diode, 100.0f, 0.5f, 0.0f, 0.0f });
    const auto fourPole = impulseResponse ({ FilterType::Diode, 100.0f, 0.5f, 0.0f, 1.0f });
    // Each pole adds about 6 dB per octave far above the cutoff, so at 20 times the cutoff the
    // slope counts the stages before the tap.
    EXPECT_NEAR (slopePerOctave (onePole, 2000.0), 6.0, 1.0);
    EXPECT_NEAR (slopePerOctave (fourPole, 2000.0), 24.0, 2.0);
}

TEST (FilterResponse, SaturatingTwoPolesMorphFromLowToHigh)
{
    for (const auto type : { FilterType::Vintage, FilterType::SallenKey })
    {
        // The slope needs the low 200 Hz cutoff, to leave three octaves below 1600 Hz. The
        // high-pass check below needs only its passband, so it uses 1000 Hz.
        const auto low = impulseResponse ({ type, 200.0f, 0.3f, 0.0f, 0.0f });
        EXPECT_NEAR (dcGain (low), 1.0, 1e-3);
        EXPECT_NEAR (slopePerOctave (low, 1600.0), 12.0, 1.0);

        const auto high = impulseResponse ({ type, 1000.0f, 0.3f, 0.0f, 1.0f });
        EXPECT_NEAR (dcGain (high), 0.0, 1e-3);
        EXPECT_NEAR (gainAt (high, 20000.0), 1.0, 0.02);
    }

    // Vintage passes through a band-pass normalised to unity at the cutoff.
    const auto band = impulseResponse ({ FilterType::Vintage, 1000.0f, 0.3f, 0.0f, 0.5f });
    EXPECT_NEAR (gainAt (band, 1000.0), 1.0, 0.01);
}

TEST (FilterResponse, NotchNullsTheCutoffAndMorphWidensIt)
{
    const auto narrow = impulseResponse ({ FilterType::Notch, 1000.0f, 0.5f, 0.0f, 0.0f });
    const auto wide = impulseResponse ({ FilterType::Notch, 1000.0f, 0.5f, 0.0f, 1.0f });
    for (const auto* response : { &narrow, &wide })
    {
        EXPECT_LT (gainAt (*response, 1000.0), 1e-3);
        EXPECT_NEAR (dcGain (*response), 1.0, 1e-4);
        EXPECT_NEAR (gainAt (*response, 20000.0), 1.0, 0.01);
    }
    // 1200 Hz lies on the flank of the notch: the narrow one has already recovered past half gain
    // there, the wide one has not. The checks in the loop alone would pass for two equal widths.
    EXPECT_GT (gainAt (narrow, 1200.0), 0.5);
    EXPECT_LT (gainAt (wide, 1200.0), 0.5);
}

// Feedback 0.97 r with one period of the cutoff as delay; the output is
// scaled by 1 - |feedback| / 2.
TEST (FilterResponse, CombPeaksAtTheCutoffsMultiplesAndMorphInvertsThem)
{
    const double feedback = 0.97;
    // Echoes that add in phase sum to 1 / (1 - feedback), those in opposition to 1 / (1 +
    // feedback). With the output scale of 0.515 that makes a peak of about 17.2 and a dip of about
    // 0.26.
    const double peak = (1.0 - 0.5 * feedback) / (1.0 - feedback);
    const double dip = (1.0 - 0.5 * feedback) / (1.0 + feedback);

    // The delay is 48 samples, a whole number, so the peaks fall exactly on multiples of 1000 Hz.
    // The capture holds about 341 round trips, after which the echo is down to about 3e-5 of its
    // start.
    const auto positive = impulseResponse ({ FilterType::Comb, 1000.0f, 1.0f, 0.0f, 0.0f });
    for (const double frequency : { 1000.0, 2000.0, 5000.0 })
        EXPECT_NEAR (gainAt (positive, frequency), peak, 0.01 * peak) << frequency << " Hz";
    for (const double frequency : { 500.0, 1500.0 })
        EXPECT_NEAR (gainAt (positive, frequency), dip, 0.01 * dip) << frequency << " Hz";

    // Full morph negates the feedback. Odd multiples of half the cutoff now return in phase, and
    // the former peaks become dips.
    const auto negative = impulseResponse ({ FilterType::Comb, 1000.0f, 1.0f, 0.0f, 1.0f });
    for (const double frequency : { 500.0, 1500.0, 4500.0 })
        EXPECT_NEAR (gainAt (negative, frequency), peak, 0.01 * peak) << frequency << " Hz";
    EXPECT_NEAR (gainAt (negative, 1000.0), dip, 0.01 * dip);
}

TEST (FilterResponse, CombWithoutFeedbackPassesTheInput)
{
    // Halfway between positive and negative feedback the loop gain is 0 even at full resonance,
    // and the output scale 1 - 0 / 2 is 1. Hence the exact comparison below.
    auto filter = testing::preparedFilter ({ FilterType::Comb, 440.0f, 1.0f, 0.0f, 0.5f }, rate);
    const auto input = testing::whiteNoise (2000, 7);
    EXPECT_EQ (testing::filterSignal (filter, input), input);
}

// One row of the vowel table. The frequencies run from the lowest formant up, because the test
// pairs them by index with peakGains.
struct FormantCase
{
    float cutoffHz;
    float morph;
    std::array<double, 3> formantsHz;
};

TEST (FilterResponse, FormantPeaksSitOnTheVowelFormants)
{
    // A cutoff of 1000 Hz leaves the formants unscaled and 2000 Hz doubles them, 730 to 1460.
    // Morph 0.125 averages its neighbours: (730 + 530) / 2 = 630 and (1090 + 1840) / 2 = 1465.
    const FormantCase cases[] = {
        { 1000.0f, 0.0f, { 730.0, 1090.0, 2440.0 } },  // first vowel
        { 1000.0f, 0.25f, { 530.0, 1840.0, 2480.0 } }, // second
        { 1000.0f, 1.0f, { 300.0, 870.0, 2240.0 } },   // last
        { 1000.0f, 0.125f, { 630.0, 1465.0, 2460.0 } },// halfway between the first two, linear in Hz
        { 2000.0f, 0.0f, { 1460.0, 2180.0, 4880.0 } }, // the cutoff scales them
    };
    for (const auto& formant : cases)
    {
        const auto response = impulseResponse ({ FilterType::Formant, formant.cutoffHz, 1.0f, 0.0f, formant.morph });
        // Each band peaks at 1 / formantK, scaled back by 2 formantK and
        // weighted 1, 1/2, 1/4 from the lowest formant up.
        const double peakGains[] = { 2.0, 1.0, 0.5 };
        for (std::size_t j = 0; j < 3; ++j)
        {
            const double frequency = formant.formantsHz[j];
            // Searching 10 % either side, 657 to 803 Hz for 730, keeps the other formants out,
            // while the 1 % tolerance rejects a maximum at the window's edge.
            EXPECT_NEAR (peakFrequencyBetween (response, 0.9 * frequency, 1.1 * frequency), frequency, 0.01 * frequency)
                << "cutoff " << formant.cutoffHz << " morph " << formant.morph;
            // The tolerance is wider than for a single filter because the skirts of the other two
            // bands add to the gain at each peak.
            EXPECT_NEAR (gainAt (response, frequency), peakGains[j], 0.06 * peakGains[j])
                << "cutoff " << formant.cutoffHz << " morph " << formant.morph << " at " << frequency << " Hz";
        }
    }
}

} // namespace
} // namespace quorvane::engine
