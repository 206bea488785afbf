/*
 * Provides the process-wide planner mutex, constructed on the first call.
 */
#include "engine/FftwPlanLock.h"

namespace quorvane::engine
{

std::mutex& fftwPlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace quorvane::engine
