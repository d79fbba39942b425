#!/usr/bin/env bash
# Runs the slot cache's two-thread test (and the other slot cache tests) under
# ThreadSanitizer (see run-tests.sh). Exit status 0 when no race was reported.
exec "$(dirname "$0")/run-tests.sh" test_base 'SlotCache*' 20
