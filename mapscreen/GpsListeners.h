// The four ways the GPS receiver tells others about a change: a new position,
// a change of the fix state, a new satellite list and the progress of the
// port search. The map screen is the lowest folder that implements them, so
// they live here; the receiver in the positioning folder calls them.
//
// The receiver is passed so that one listener can tell several receivers
// apart; a listener that needs more of the receiver holds its own reference
// to it. The receiver never deletes a listener: whoever registers one owns
// it and unregisters it before destroying it. All calls come on the UI
// thread.
#pragma once

class GpsReceiver;

class GpsListener {
public:
    virtual ~GpsListener() = default;
    virtual void OnGpsPosition(GpsReceiver& receiver) = 0;
};

class GpsStatusListener {
public:
    virtual ~GpsStatusListener() = default;
    // announce is true when the change should be told to the user (the map
    // screen plays its prompt for a newly acquired fix only then).
    virtual void OnGpsStatus(GpsReceiver& receiver, bool announce) = 0;
};

class GpsSatelliteListener {
public:
    virtual ~GpsSatelliteListener() = default;
    virtual void OnGpsSatellites(GpsReceiver& receiver, int satellitesInView) = 0;
};

// Codes of OnGpsPortSearch.
enum class PortSearchCode : int {
    Started = 0,
    PortFound = 1,
    NoPortFound = 2,
    Cancelled = 3,
};

class GpsPortSearchListener {
public:
    virtual ~GpsPortSearchListener() = default;
    virtual void OnGpsPortSearch(GpsReceiver& receiver, PortSearchCode code) = 0;
};
