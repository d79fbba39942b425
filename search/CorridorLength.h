// The route corridor measures its length in degrees (plane distances of
// its axis points), the route in metres. The length in degrees that covers
// `metres` of route near latitude `latitude` whatever way the route runs:
// a degree of longitude is the shorter one, so it decides.
#pragma once

double CorridorLengthDegrees(double metres, double latitude);
