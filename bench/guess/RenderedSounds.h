#pragma once

#include "SimulatedUser.h"

#include "guess/Descriptor.h"

namespace quorvane::guess::bench
{

/** The descriptor of a patch's test note as the program measures it: rendered by the real synth
    and analysed by the program's sound analyser. Each thread keeps its own analyser. */
Descriptor renderedDescriptor (const Patch& patch);

/** A describer for the guess engine that renders every patch on the calling thread, as the
    controller's describer does with its analysers. */
Describer analyserDescriber();

/** The user's judge when listening to rendered sounds: the plain Euclidean distance between the
    50 descriptor channels of a patch and of the target, unlike the engine's group-normalised
    perceptual distance. Remembers the distances it measured, so a sound played again is not
    rendered again. */
DistanceToTarget renderedJudge (const Patch& target);

} // namespace quorvane::guess::bench
