#!/usr/bin/env bash
# Runs the sound player's tests (mixer thread, device callback thread, SDL's
# audio thread) under ThreadSanitizer (see run-tests.sh). Exit status 0 when
# no race was reported.
exec "$(dirname "$0")/run-tests.sh" test_navigation='SoundPlayer*'
