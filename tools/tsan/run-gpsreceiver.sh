#!/usr/bin/env bash
# Runs the GPS receiver (its reading thread and the test feeding the byte
# path), the port search (one prober thread per port, rounds after each
# other, cancels) and the receiver's start-up under ThreadSanitizer (see
# run-tests.sh). Exit status 0 when no race was reported.
exec "$(dirname "$0")/run-tests.sh" \
    'test_gps=ReceiverTest.*:PortSearch*:PortProber.*:PortDevices.*' 'test_app=GpsStartup.*'
