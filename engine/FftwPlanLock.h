#pragma once

#include <mutex>

namespace quorvane::engine
{

// FFTW's planner keeps global state and must not run on two threads at once;
// executing a finished plan is safe. Every plan made or destroyed in this
// process goes through this one mutex.
std::mutex& fftwPlannerMutex();

} // namespace quorvane::engine
