/*
 * Keeps the UI thread free during a background task by polling it from a dialog timer under an
 * hourglass.
 */
#include "dialogs/TraceWork.h"

#include <utility>

#include "ui/Clepsydra.h"
#include "ui/Dialog.h"

void StartTraceWork(Dialog& dialog, Clepsydra& hourglass, std::unique_ptr<TraceTask>& slot,
                    std::unique_ptr<TraceTask> task, int pollMs) {
    hourglass.SetVisible(true);
    hourglass.InvalidateSelf();
    dialog.UpdateNow();
    slot = std::move(task);
    // A failed start needs no branch: the task counts as ended, and the next poll collects its
    // failure result.
    slot->Start();
    dialog.SetTimer(pollMs, &dialog);
}

std::optional<int> FinishTraceWork(Dialog& dialog, Clepsydra& hourglass,
                                   std::unique_ptr<TraceTask>& slot) {
    if (!slot || !slot->Ended()) return std::nullopt;
    dialog.KillTimer(&dialog);
    hourglass.SetVisible(false);
    dialog.InvalidateSelf();
    const int result = slot->Join();
    slot.reset();
    return result;
}
