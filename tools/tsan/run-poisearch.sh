#!/usr/bin/env bash
# Runs the POI searches (one of them on a worker thread while the layers
# change under their locks) under ThreadSanitizer (see run-tests.sh).
# Exit status 0 when no race was reported.
exec "$(dirname "$0")/run-tests.sh" test_mapdata 'PoiSearch*' 20
