#!/usr/bin/env bash
# Runs the route calculation's thread tests (a polling thread letting the
# worker into the map data, cancels of parked and busy workers, the
# destructor on a parked worker) a hundred times under ThreadSanitizer (see
# run-tests.sh). Exit status 0 when no race or hang was reported.
GTEST_REPEAT=${GTEST_REPEAT:-100} exec "$(dirname "$0")/run-tests.sh" \
    test_routing='RouteCalculationTest.ThePollingThread*:RouteCalculationTest.Cancel*'
