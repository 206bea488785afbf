#pragma once

#include <array>

namespace quorvane::guess
{

/** The guess engine's fixed settings, passed by value to its constructor and never changed after.
    A default-made record holds the values the guess controller runs the engine with. Radii are in
    normalised parameter units; sound radii and described changes in perceptual distance units. */
struct EngineSettings
{
    int candidateCount = 400;          // candidates per proposal when no describer is installed
    int openingGuesses = 6;            // guesses after which the gallery opening ends
    int acquisition = 2;               // 0 expected improvement, 1 upper confidence bound, 2 Thompson sampling,
                                       // 3 a uniform draw among the scored candidates (the model left out of the
                                       // choice; only the simulated-user study sets it)
    double ucbBeta = 1.0;              // weight of the standard deviation in the upper confidence bound
    int thompsonPool = 120;            // candidates kept for the joint posterior draw
    double jumpProbability = 0.15;     // share of candidates made by a jump
    double focusProbability = 0.25;    // chance that a local move perturbs only a few relevance-weighted groups
    double minChange = 0.008;          // smallest weighted parameter change of a candidate against the current sound
    double initialRadius = 0.3;        // trust radius at a new search
    double minRadius = 0.05;
    double maxRadius = 0.6;
    double sameRadiusFactor = 1.1;     // trust radius factor after a Same rating
    double baseLengthScale = 0.3;      // start of every kernel length scale, and the centre of their prior
    double lengthScalePriorSd = 0.7;   // spread of the log-normal prior on the length scales
    std::array<double, 4> ratingThresholds { -0.9, -0.15, 0.15, 0.9 }; // bounds between the five rating intervals
    double ratingNoise = 0.35;         // noise of rating and comparison observations
    double editNoise = 0.6;            // noise of hand-edit observations
    double pickNoise = 0.3;            // noise of line and gallery picks
    int maxHistory = 256;              // history entries kept
    int describedCandidates = 32;      // with a describer: candidates described per proposal
    double minDescribedChange = 0.08;  // smallest perceptual change of a described candidate
    double initialSoundRadius = 0.6;   // perceptual trust radius at a new search
    double minSoundRadius = 0.1;
    double maxSoundRadius = 2.0;
};

} // namespace quorvane::guess
