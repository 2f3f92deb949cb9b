/*
 * OperationState holds the busy and gathering flags, and each setBusy call passes the new value to
 * every registered show callback. LongOperation applies the chosen steps in its constructor and
 * undoes them in reverse order in its destructor. The fetcher resumes according to what
 * PauseFetching reported.
 */
#include "app/ui/LongOperation.h"

#include "gather/Workers.h"

namespace quillory {

void OperationState::setBusy(bool on)
{
    busy_ = on;
    // The callbacks run in the order they were registered, with the same value.
    for (const auto& show : shows_)
        show(on);
}

LongOperation::LongOperation(OperationState& state, BackgroundWork& work, unsigned steps)
    : state_(state), work_(work), steps_(steps)
{
    if (steps_ & PauseFetch)
        wasFetching_ = work_.PauseFetching();
    if (steps_ & SuspendUi)
        work_.SuspendUiUpdater();
    if (steps_ & ShowBusy)
        state_.setBusy(true);
    if (steps_ & Gathering)
        state_.setGathering(true);
}

LongOperation::~LongOperation()
{
    if (steps_ & Gathering)
        state_.setGathering(false);
    if (steps_ & ShowBusy)
        state_.setBusy(false);
    if (steps_ & SuspendUi)
        work_.ResumeUiUpdater();
    if (steps_ & PauseFetch)
        work_.ResumeFetching(wasFetching_);
}

} // namespace quillory
