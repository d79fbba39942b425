#!/usr/bin/env bash
# Runs two threads snapping points to roads at once, first in the process so
# that both look the edge-id column up together, under ThreadSanitizer (see
# run-tests.sh). Exit status 0 when no race was reported.
exec "$(dirname "$0")/run-tests.sh" test_routing='RoadSnapperTest.TwoThreads*'
