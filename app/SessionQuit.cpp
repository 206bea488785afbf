/*
 * Acts on each request or answer by one stage: running until a save fails, asking while that
 * failure is put to the person, then leaving, where further calls change nothing.
 */
#include "SessionQuit.h"

namespace quorvane
{

SessionQuit::SessionQuit (Steps stepsToTake) : steps (std::move (stepsToTake)) {}

void SessionQuit::request (Asker asker)
{
    if (stage == Stage::running)
    {
        saveAndLeave();
        return;
    }
    if (stage != Stage::asking)
        return;
    if (asker == Asker::person)
    {
        steps.ask (failure);
        return;
    }
    steps.withdrawQuestion();
    leaveWith (steps.save().wasOk() ? savedStatus : unsavedStatus);
}

void SessionQuit::answer (bool tryAgain)
{
    if (stage != Stage::asking)
        return;
    if (tryAgain)
        saveAndLeave();
    else
        leaveWith (unsavedStatus);
}

void SessionQuit::unanswered()
{
    if (stage == Stage::asking)
        steps.ask (failure);
}

void SessionQuit::questionEnded (int result)
{
    if (result == tryAgainAnswer || result == quitWithoutSavingAnswer)
        answer (result == tryAgainAnswer);
    else
        unanswered();
}

void SessionQuit::saveAndLeave()
{
    const auto saved = steps.save();
    if (saved.wasOk())
    {
        leaveWith (savedStatus);
        return;
    }
    // Stage and reason are set before the question goes up, so that an answer given from within
    // `ask` passes the stage check in `answer`.
    stage = Stage::asking;
    failure = saved.getErrorMessage();
    steps.ask (failure);
}

void SessionQuit::leaveWith (int status)
{
    // Set first, so that a request made from within `leave` does not save again.
    stage = Stage::leaving;
    steps.leave (status);
}

} // namespace quorvane
