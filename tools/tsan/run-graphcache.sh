#!/usr/bin/env bash
# Runs the graph block cache tests, its two querying threads and a third
# releasing memory included, under ThreadSanitizer (see run-tests.sh). Exit
# status 0 when no race was reported.
exec "$(dirname "$0")/run-tests.sh" test_routing 'GraphBlockCacheTest.*' 5
