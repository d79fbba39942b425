#include "app/PromoGpsLink.h"

#include <utility>

#include "gps/GpsReceiver.h"

PromoGpsLink::PromoGpsLink(std::string programFolder, const std::string& spcSetting,
                           GpsReceiver* receiver)
    : promo_(std::move(programFolder), spcSetting) {
    if (promo_.IsDisabled() || receiver == nullptr) return;
    receiver_ = receiver;
    receiver_->AddStatusListener(this);
    receiver_->AddPositionListener(this);
    promo_.OnGpsStatus(receiver_->FixState());
}

PromoGpsLink::~PromoGpsLink() {
    if (receiver_ == nullptr) return;
    receiver_->RemoveStatusListener(this);
    receiver_->RemovePositionListener(this);
}

void PromoGpsLink::OnGpsStatus(GpsReceiver& receiver, bool) {
    promo_.OnGpsStatus(receiver.FixState());
}

void PromoGpsLink::OnGpsPosition(GpsReceiver& receiver) {
    promo_.OnGpsPosition(receiver.Longitude(), receiver.Latitude());
}
