#!/usr/bin/env bash
# Runs the POI index layer's searches (one on a worker thread while the main
# thread searches the same layer under its lock) under ThreadSanitizer (see
# run-tests.sh). Exit status 0 when no race was reported.
exec "$(dirname "$0")/run-tests.sh" test_search='PoiIndexLayerTest.*:PoiIndexDb*'
