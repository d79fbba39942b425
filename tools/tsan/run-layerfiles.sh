#!/usr/bin/env bash
# Runs the layer-file queries (1000 random rectangles against the decoder
# thread), the decoder thread's own tests and the other layer-file tests under
# ThreadSanitizer (see run-tests.sh). Exit status 0 when no race was reported.
exec "$(dirname "$0")/run-tests.sh" test_mapdata 'LayerFilesTest.*:ObjectDecoderThreadTest.*' 3
