// The application's promotion object together with its ears on the GPS
// receiver: the promotion lives in the toolkit, below the receiver, so this
// owner forwards the receiver's fix state and positions to it. Nothing is
// registered when the promotion is disabled (switched off, or no pictures);
// otherwise it registers as status and position listener for its lifetime
// and starts from the receiver's current fix state. UI thread only.
#pragma once

#include <string>

#include "mapscreen/GpsListeners.h"
#include "ui/PromoSplash.h"

class PromoGpsLink : public GpsStatusListener, public GpsListener {
public:
    // receiver may be null: the promotion then never sees a fix.
    PromoGpsLink(std::string programFolder, const std::string& spcSetting, GpsReceiver* receiver);
    ~PromoGpsLink() override;
    PromoGpsLink(const PromoGpsLink&) = delete;
    PromoGpsLink& operator=(const PromoGpsLink&) = delete;

    void OnGpsStatus(GpsReceiver& receiver, bool announce) override;
    void OnGpsPosition(GpsReceiver& receiver) override;

    PromoSplash& Promo() { return promo_; }

private:
    PromoSplash promo_;
    GpsReceiver* receiver_ = nullptr;  // set while registered
};
