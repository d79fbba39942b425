#include "mapscreen/SpeedLimitSign.h"

#include "graphics/BitmapHandle.h"
#include "mapscreen/SpeedLimitSource.h"
#include "ui/ImageButton.h"

ImageButton* SpeedLimitSign::NewSignButton() {
    auto* button = new ImageButton("", kSignId, "SpeedLimit");
    button->SetAutoSize(true);
    button->SetVisible(false);
    return button;
}

void SpeedLimitSign::SetMode(int mode) {
    mode_ = mode;
    Update();
}

bool SpeedLimitSign::AddSource(SpeedLimitSource* source) {
    if (source == nullptr) return false;
    return sources_.emplace(source->GetPriority(), source).second;
}

bool SpeedLimitSign::RemoveSource(SpeedLimitSource* source) {
    if (source == nullptr) return false;
    return sources_.erase(source->GetPriority()) == 1;
}

void SpeedLimitSign::Update() {
    if (sign_ == nullptr) return;
    SpeedLimitSource* decider = nullptr;
    int limit = 0;
    for (const auto& [priority, source] : sources_) {
        limit = source->GetLimit();
        if (limit != 0) {
            decider = source;
            break;
        }
    }
    const int32_t image =
        decider != nullptr && decider->ShouldShow(mode_) ? ImageForLimit(limit) : 0;
    // Asked at every position update: only a change of the sign lays it out
    // and paints it.
    if (image == 0) {
        if (sign_->IsVisible()) sign_->SetVisible(false);
        return;
    }
    BitmapHandle icon;
    Button::SkinImage(icon, image);
    sign_->SetIcon(icon);
    if (!sign_->IsVisible()) sign_->SetVisible(true);
}

int32_t SpeedLimitSign::ImageForLimit(int limitKmh) {
    // Below 30 there is no sign: dividing a negative difference toward zero
    // would otherwise turn 21..29 into the 30 sign.
    if (limitKmh < 30) return 0;
    const int index = (limitKmh - 30) / 10;
    return index <= 11 ? kFirstSignImage + index : 0;
}
