/*
 * Forwards start and stop, making a repeated Start a no-op.
 */
#include "routing/TrafficLayerWorker.h"

bool TrafficLayerWorker::Start() {
    if (!started_) started_ = worker_.Start();
    return started_;
}

void TrafficLayerWorker::StopAndJoin() {
    worker_.Stop();
    started_ = false;
}
