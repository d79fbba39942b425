#!/usr/bin/env bash
# Runs the tests of the scan-line rasteriser, the clipping to clip bounds and
# the plain, anti-aliased and depth-tested drawers under AddressSanitizer and UBSan (see run-tests.sh):
# lines, circles, images and polygons that reach past the target, far-off
# coordinates and targets without pixels must never write outside the pixel
# buffer.
# Exit status 0 when every test passed and no error was reported.
exec "$(dirname "$0")/run-tests.sh" \
    test_graphics='ClipBounds*:ScanRasterizer*:PolygonFill*:EdgeTable*:SpanBuffers*:Drawer2D*:DrawerHeap*:CairoAgreement*:LineShapeBuilder*:DrawerAA*:Drawer2DDepth*'
