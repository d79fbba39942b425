#include "ui/UiElement.h"

#include "ui/DialogHost.h"

UiElement::~UiElement() {
    if (DialogHost* w = DialogHost::Current()) {
        w->KillDialogTimer(this);
        w->DropPostedMessages(this);
        if (captured_) w->SetCapture(false);
    }
}

int UiElement::OnPointerUp(int, int, int) { return 0; }
int UiElement::OnPointerDown(int, int, int) { return 0; }
int UiElement::OnPointerMove(int, int, int) { return 0; }
void UiElement::OnPostedMessage(int) {}
void UiElement::OnTimer() {}

void UiElement::SetText(const std::string& text) {
    text_ = text;
    OnTextChanged();
}

void UiElement::SetEnabled(bool enabled) {
    enabled_ = enabled;
    OnEnabledChanged();
}

void UiElement::SetSize(int width, int height) {
    if (width < 1 || height < 1) return;
    width_ = width;
    height_ = height;
    OnResize();
}

void UiElement::Detach(bool) { attached_ = false; }

void UiElement::Invalidate() {
    if (DialogHost* w = DialogHost::Current()) w->InvalidateTop({x_, y_, width_, height_});
}

void UiElement::ReleaseCapture() {
    if (!captured_) return;
    captured_ = false;
    if (DialogHost* w = DialogHost::Current()) w->SetCapture(false);
}

void UiElement::SetCapture() {
    captured_ = true;
    if (DialogHost* w = DialogHost::Current()) w->SetCapture(true);
}
