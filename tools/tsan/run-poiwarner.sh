#!/usr/bin/env bash
# Runs the POI warner over the written map and user POI layers while a POI
# search thread searches the same layers, under ThreadSanitizer (see
# run-tests.sh). Exit status 0 when no race was reported.
exec "$(dirname "$0")/run-tests.sh" test_search='PoiWarnerWrittenLayersTest.*:PoiWarnerLayersTest.*'
