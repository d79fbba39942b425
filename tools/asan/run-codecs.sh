#!/usr/bin/env bash
# Runs the tests of the binary codecs under AddressSanitizer and UBSan (see
# run-tests.sh): container headers, bit reader and codes, byte varints,
# CRC-16, id sets and name indexes, and their writers. The readers'
# damaged-input cases must never read outside their buffers.
# Exit status 0 when every test passed and no error was reported.
exec "$(dirname "$0")/run-tests.sh" \
    test_mapdata='ContainerHeader*:BitReader*:BitWriter*:CodeTable*:ByteVarint*:Crc16*:IdSet*:NameIndex*' \
    test_tools='ContainerHeaderWriter*:NameIndexWriter*:IdSetWriter*'
