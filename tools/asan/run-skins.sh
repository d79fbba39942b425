#!/usr/bin/env bash
# Runs the tests of the skin manager, the language texts, the font cache and
# the handles they lend under AddressSanitizer and UBSan (see run-tests.sh):
# images and fonts released after their stores were replaced or abandoned,
# and pictures halved or doubled across size classes, must touch only live
# memory, and nothing may leak once the last handle is gone.
# Exit status 0 when every test passed and no error was reported.
exec "$(dirname "$0")/run-tests.sh" \
    test_ui='SkinManager*:UserBackground*:Languages*:FontCache*' \
    test_graphics='BitmapHandle*:FontDesc*'
