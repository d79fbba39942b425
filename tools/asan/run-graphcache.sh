#!/usr/bin/env bash
# Runs the routing graph file and block cache tests, the two querying
# threads and a third releasing memory included, under AddressSanitizer and
# UBSan (see run-tests.sh): a read of an evicted slot faults or is reported.
exec "$(dirname "$0")/run-tests.sh" 'test_routing=Graph*:SlotPool*'
