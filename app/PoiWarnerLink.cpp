#include "app/PoiWarnerLink.h"

#include "base/SettingsStore.h"
#include "gps/GpsReceiver.h"
#include "navigation/NavigationController.h"
#include "search/NavigationWarnerRoute.h"
#include "search/PoiWarner.h"

PoiWarnerLink::PoiWarnerLink(SettingsStore& settings, GpsReceiver* gps,
                             std::function<NavigationController*()> controller)
    : settings_(settings),
      gps_(gps),
      route_(std::make_unique<NavigationWarnerRoute>(std::move(controller))),
      warner_(std::make_unique<PoiWarner>(settings, route_.get())) {
    settings_.AddObserver(warner_.get());
    if (gps_ != nullptr) gps_->AddPositionListener(warner_.get());
}

PoiWarnerLink::~PoiWarnerLink() {
    if (controller_ != nullptr) controller_->RemoveListener(warner_.get());
    if (gps_ != nullptr) gps_->RemovePositionListener(warner_.get());
    settings_.RemoveObserver(warner_.get());
}

void PoiWarnerLink::ListenTo(NavigationController* controller) {
    if (controller == nullptr || controller == controller_) return;
    if (controller_ != nullptr) controller_->RemoveListener(warner_.get());
    controller_ = controller;
    controller_->AddListener(warner_.get());
}
