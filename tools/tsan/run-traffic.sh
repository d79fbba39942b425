#!/usr/bin/env bash
# Runs the traffic worker's tests (jobs posted from another thread, stops and
# restarts) under ThreadSanitizer (see run-tests.sh). Exit status 0 when no
# race was reported.
exec "$(dirname "$0")/run-tests.sh" test_routing='TrafficWorker*'
