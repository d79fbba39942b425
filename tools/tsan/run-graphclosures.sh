#!/usr/bin/env bash
# Runs the edge closure tests, a closing thread against a reading one
# included, under ThreadSanitizer (see run-tests.sh). Exit status 0 when no
# race was reported.
# Five rounds, so the two threads meet in more interleavings.
GTEST_REPEAT=5 exec "$(dirname "$0")/run-tests.sh" test_routing='GraphClosures*'
