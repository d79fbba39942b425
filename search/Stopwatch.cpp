/*
 * Adds each run's tick difference to a running total; Start must precede Stop, and a second Stop
 * counts from the same start again.
 */
#include "search/Stopwatch.h"

#include "platform/clock.h"

void Stopwatch::Start() { startTick = platform::CurrentClock().TickMs(); }

void Stopwatch::Stop() {
    endTick = platform::CurrentClock().TickMs();
    totalMs += endTick - startTick;
}
