#!/usr/bin/env bash
# Runs the tests of the map manager, the opening of map sets, the address
# database and the complete test map set under AddressSanitizer and UBSan (see
# run-tests.sh): a second map set opened by the same manager must replace the
# first without a leak, and the start-up's map steps must free what they made.
# Exit status 0 when every test passed and no error was reported.
exec "$(dirname "$0")/run-tests.sh" \
    test_mapdata='MapManager*:OpenMapSet*:GeocoderAddressDatabase*:MapFolderSet*' \
    test_tools='CompleteMapSet*' \
    test_app='MapStartup*'
