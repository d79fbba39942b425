// A track dialog's running task with its hourglass: the dialog starts the
// task from the UI thread with the hourglass shown at once, and its timer
// asks after the task until it has ended, then hides the hourglass and
// joins the task. UI thread only.
#pragma once

#include <memory>
#include <optional>

#include "dialogs/TraceTasks.h"

class Clepsydra;
class Dialog;

// Shows the hourglass and paints the dialog now, starts the task into slot
// and has the dialog's timer call it every pollMs.
void StartTraceWork(Dialog& dialog, Clepsydra& hourglass, std::unique_ptr<TraceTask>& slot,
                    std::unique_ptr<TraceTask> task, int pollMs);

// From the dialog's timer: nothing while the task in slot runs (or there is
// none); once it has ended the timer stops, the hourglass hides, the task is
// joined and dropped, and its result is answered.
std::optional<int> FinishTraceWork(Dialog& dialog, Clepsydra& hourglass,
                                   std::unique_ptr<TraceTask>& slot);
