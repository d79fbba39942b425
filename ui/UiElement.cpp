#include "ui/UiElement.h"

#include "app/MainWindow.h"

UiElement::~UiElement() {
    if (MainWindow* w = MainWindow::Main()) {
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
    if (MainWindow* w = MainWindow::Main()) w->InvalidateTop({x_, y_, width_, height_});
}

void UiElement::ReleaseCapture() {
    if (!captured_) return;
    captured_ = false;
    if (MainWindow* w = MainWindow::Main()) w->SetCapture(false);
}

void UiElement::SetCapture() {
    captured_ = true;
    if (MainWindow* w = MainWindow::Main()) w->SetCapture(true);
}
