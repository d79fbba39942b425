#include "app/MainWindowBase.h"

#include <algorithm>
#include <cstring>

#include "app/Application.h"
#include "base/AllocatorForSize.h"
#include "graphics/ScreenConverters.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "ui/Dialog.h"

namespace {

// A new 32-bit picture, cleared to black.
std::unique_ptr<Bitmap> NewPicture(int width, int height) {
    auto b = std::make_unique<Bitmap>(width, height);
    if (uint32_t* p = b->Pixels()) std::fill(p, p + size_t(width) * size_t(height), 0u);
    return b;
}

void FillPicture(Bitmap& b, uint32_t value) {
    if (uint32_t* p = b.Pixels()) std::fill(p, p + size_t(b.width) * size_t(b.height), value);
}

// The screen converters of one device depth: plain and dimmed, one to one and
// scaled.
struct DepthBlits {
    decltype(&BlitToScreen16) plain;
    decltype(&BlitToScreen16Dimmed) dimmed;
    decltype(&BlitToScreen16Scaled) scaled;
    decltype(&BlitToScreen16ScaledDimmed) scaledDimmed;
};

// Null for a depth the screen converters do not write: it shows nothing new.
const DepthBlits* BlitsForDepth(int depth) {
    static constexpr DepthBlits k16{BlitToScreen16, BlitToScreen16Dimmed, BlitToScreen16Scaled,
                                    BlitToScreen16ScaledDimmed};
    static constexpr DepthBlits k24{BlitToScreen24, BlitToScreen24Dimmed, BlitToScreen24Scaled,
                                    BlitToScreen24ScaledDimmed};
    static constexpr DepthBlits k32{BlitToScreen32, BlitToScreen32Dimmed, BlitToScreen32Scaled,
                                    BlitToScreen32ScaledDimmed};
    switch (depth) {
        case 16:
            return &k16;
        case 24:
            return &k24;
        case 32:
            return &k32;
        default:
            return nullptr;
    }
}

}  // namespace

void TimerProxy::OnTimer() {
    Dialog* top = window_->TopDialog();
    if (!top) return;
    if (element_ == top || element_->GetHost() == top) element_->OnTimer();
}

MainWindowBase::MainWindowBase(TimerQueue* timers) : timerQueue_(timers) {}

MainWindowBase::~MainWindowBase() {
    for (auto& [element, proxy] : timers_) {
        if (timerQueue_) timerQueue_->Stop(proxy.get());
    }
    for (auto& proxy : retired_) {
        if (timerQueue_) timerQueue_->Stop(proxy.get());
    }
}

void MainWindowBase::PushDialog(Dialog* dialog) {
    if (!dialog) return;
    LoadLayoutsForSize();
    stack_.push_back(dialog);
    dialog->Detach(false);
    dialog->SetSize(width_, height_);
    dialog->OnCreate();
    dialog->BindLayout();
}

void MainWindowBase::PopDialog(Dialog* dialog) {
    if (!dialog || stack_.empty()) return;
    Dialog* before = TopDialog();
    auto it = std::find(stack_.begin(), stack_.end(), dialog);
    if (it == stack_.end()) return;
    stack_.erase(it);
    Dialog* top = TopDialog();
    if (top && top != before && top->RedrawEnabled()) top->InvalidateSelf();
}

void MainWindowBase::SetDialogTimer(int periodMs, UiElement* element, int slackMs) {
    if (!element || !timerQueue_) return;
    KillDialogTimer(element);
    auto proxy = std::make_unique<TimerProxy>(this, element);
    TimerProxy* p = proxy.get();
    timers_[element] = std::move(proxy);
    timerQueue_->Start(p, periodMs, slackMs);
}

void MainWindowBase::KillDialogTimer(UiElement* element) {
    auto it = timers_.find(element);
    if (it == timers_.end()) return;
    if (timerQueue_) timerQueue_->Stop(it->second.get());
    retired_.push_back(std::move(it->second));
    timers_.erase(it);
}

void MainWindowBase::DispatchTimers() {
    if (!timerQueue_) return;
    ++dispatchDepth_;
    timerQueue_->Dispatch();
    --dispatchDepth_;
    if (dispatchDepth_ != 0) return;
    std::erase_if(retired_, [this](const std::unique_ptr<TimerProxy>& p) {
        return !timerQueue_->HasState(p.get());
    });
}

void MainWindowBase::SetDoubleBuffer(bool on) {
    doubleBuffer_ = on;
    animationBuffer_.reset();
}

Bitmap* MainWindowBase::AnimationBuffer() {
    // Made at the first swap animation: a screen-sized picture whose pages
    // would otherwise be touched before the first frame.
    if (!animationBuffer_ && doubleBuffer_ && backBuffer_) {
        animationBuffer_ = NewPicture(backBuffer_->width, backBuffer_->FrameHeight());
    }
    return animationBuffer_.get();
}

void MainWindowBase::InvalidateTop(const UiRect& rect) {
    Dialog* top = TopDialog();
    if (top && top->RedrawEnabled() && top->IsAttached()) Invalidate(rect);
}

void MainWindowBase::RedrawNow() {
    Dialog* top = TopDialog();
    if (!top || !top->RedrawEnabled()) return;
    Invalidate({0, 0, width_, height_});
    Update();
}

void MainWindowBase::UpdateIfRedrawing() {
    Dialog* top = TopDialog();
    if (top && top->RedrawEnabled()) Update();
}

uint8_t* MainWindowBase::DeviceBuffer() {
    if (screenImage_) return ScreenImage(width_, height_);
    return static_cast<uint8_t*>(device_.data);
}

int MainWindowBase::DeviceStrideBytes() const {
    switch (deviceDepth_) {
        case 16:
            return width_ * 2;
        case 24:
            return ScreenRowBytes24(width_);
        case 32:
            return width_ * 4;
        default:
            return 0;
    }
}

int MainWindowBase::GetDimShift() {
    Application* app = Application::Current();
    if (!app) return 0;
    AppServices& s = app->Services();
    if (!s.Exists(Service::MapManager) || !s.Exists(Service::SettingsStore)) return 0;
    if (s.MapDayNightState() != 1) return 0;
    const std::string v = s.GetSetting(setting::kScreenDimming);
    if (v == "0") return 1;
    if (v == "1") return 2;
    if (v == "2") return 3;
    return 0;
}

void MainWindowBase::BlitToDevice(const Bitmap& source, int srcX, int srcY, int dstX, int dstY,
                                  int width, int height, int dimShift) {
    void* dst = DeviceBuffer();
    if (!dst || !source.Pixels() || width <= 0 || height <= 0) return;
    const DepthBlits* blits = BlitsForDepth(deviceDepth_);
    if (!blits) return;
    const uint32_t* src = source.Pixels();
    const int ss = source.width, ds = width_;
    if (dimShift) {
        blits->dimmed(dst, dstX, dstY, ds, src, srcX, srcY, ss, width, height, dimShift);
    } else {
        blits->plain(dst, dstX, dstY, ds, src, srcX, srcY, ss, width, height);
    }
}

void MainWindowBase::BlitScaledToDevice(const Bitmap& source, const UiRect& from, int dstX,
                                        int dstY, int width, int height, int dimShift) {
    void* dst = DeviceBuffer();
    if (!dst || !source.Pixels() || width <= 0 || height <= 0) return;
    const DepthBlits* blits = BlitsForDepth(deviceDepth_);
    if (!blits) return;
    const int stepX = int(double(from.width) / double(width) * 65536.0);
    const int stepY = int(double(from.height) / double(height) * 65536.0);
    const uint32_t* src = source.Pixels();
    const int ss = source.width, ds = width_;
    if (dimShift) {
        blits->scaledDimmed(dst, dstX, dstY, ds, src, from.x, from.y, ss, width, height, dimShift,
                            stepX, stepY);
    } else {
        blits->scaled(dst, dstX, dstY, ds, src, from.x, from.y, ss, width, height, stepX, stepY);
    }
}

void MainWindowBase::ForgetZoomFrame() {
    zoomKind_ = 0;
    zoomShown_ = {};
    zoomDim_ = 0;
}

void MainWindowBase::CopyToDevice(const Bitmap& source, const UiRect& rect) {
    ForgetZoomFrame();
    // Keep the copy inside both the picture and the screen.
    int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    int x1 = std::min({rect.x + rect.width, source.width, width_});
    int y1 = std::min({rect.y + rect.height, source.FrameHeight(), height_});
    if (x1 <= x0 || y1 <= y0) return;
    BlitToDevice(source, x0, y0, x0, y0, x1 - x0, y1 - y0, GetDimShift());
}

void MainWindowBase::SnapshotForAnimation(Dialog* oldDialog, int kind) {
    if (!backBuffer_ || !oldDialog) return;
    animationRect_ = oldDialog->GetAnimationRect(kind);
    oldDialog->PaintTo(*backBuffer_,
                       {oldDialog->X(), oldDialog->Y(), oldDialog->Width(), oldDialog->Height()});
    CopyToDevice(*backBuffer_, {0, 0, backBuffer_->width, backBuffer_->height});
}

bool MainWindowBase::ZoomsOverShownPicture(Dialog* newDialog) const {
    // A box that opens grows over the old picture, which the snapshot has
    // put on the screen whole: frame after frame it covers more of it and
    // never uncovers any, so the old picture need not be kept beside the new
    // one. Not while a finger drives the animation, which may shrink it
    // again, nor for a dialog that paints less than the whole picture (the
    // back buffer's old pixels would show around it in the scaled one).
    if (!backBuffer_ || !newDialog || newDialog->SwapAnimationKind() != 6 ||
        newDialog->IsDragAnimating()) {
        return false;
    }
    const UiRect painted{newDialog->X(), newDialog->Y(), newDialog->Width(), newDialog->Height()};
    return UiRect::Encloses(painted, {0, 0, backBuffer_->width, backBuffer_->FrameHeight()});
}

void MainWindowBase::RenderToAnimationBuffer(Dialog* newDialog) {
    if (!newDialog) return;
    const UiRect rect{newDialog->X(), newDialog->Y(), newDialog->Width(), newDialog->Height()};
    // The new picture of a growing box goes into the back buffer: a
    // screen-sized picture less while the box opens (the start's busiest
    // moment, when the start menu opens over the map).
    newInBackBuffer_ = ZoomsOverShownPicture(newDialog);
    if (newInBackBuffer_) {
        newDialog->PaintTo(*backBuffer_, rect);
        return;
    }
    Bitmap* buffer = AnimationBuffer();
    if (!buffer) return;
    newDialog->PaintTo(*buffer, rect);
}

void MainWindowBase::EndSwapAnimation() {
    ForgetZoomFrame();
    newInBackBuffer_ = false;
    // A screen-sized picture that only the next animation needs: the map
    // screen, where the program spends its time, keeps none.
    animationBuffer_.reset();
}

void MainWindowBase::ComposeSwapAnimation(Dialog* newDialog, int kind, float progress) {
    if (!backBuffer_ || !newDialog) return;
    // A growing box's new picture lies in the back buffer; its old one only
    // on the screen (RenderToAnimationBuffer).
    if (newInBackBuffer_ && kind != 6) return;
    if (!newInBackBuffer_ && !AnimationBuffer()) return;
    float p = std::clamp(progress, 0.0f, 1.0f);
    if (kind < 6 || kind > 9) p = (p + 1.0f) / 2.0f;
    const Bitmap& oldPic = *backBuffer_;
    const Bitmap& newPic = newInBackBuffer_ ? *backBuffer_ : *animationBuffer_;
    const int W = newPic.width, H = newPic.FrameHeight();
    const int dim = GetDimShift();
    switch (kind) {
        case 2:
        case 8: {  // the new picture enters from the left
            int u = int(float(W) * p);
            BlitToDevice(newPic, W - u, 0, 0, 0, u, H, dim);
            BlitToDevice(oldPic, 0, 0, u, 0, W - u, H, dim);
            break;
        }
        case 3:
        case 9: {  // the new picture enters from the right
            int u = int(float(W) * p);
            BlitToDevice(newPic, 0, 0, W - u, 0, u, H, dim);
            BlitToDevice(oldPic, u, 0, 0, 0, W - u, H, dim);
            break;
        }
        case 4: {  // rises from the bottom
            int m = int(float(H) * p);
            BlitToDevice(oldPic, 0, m, 0, 0, W, H - m, dim);
            BlitToDevice(newPic, 0, 0, 0, H - m, W, m, dim);
            break;
        }
        case 5: {  // descends from the top
            int o = int(float(H) * p);
            BlitToDevice(newPic, 0, H - o, 0, 0, W, o, dim);
            BlitToDevice(oldPic, 0, 0, 0, o, W, H - o, dim);
            break;
        }
        case 6:
        case 7: {  // zoom in (the new picture grows) or out (the old one shrinks)
            const bool in = kind == 6;
            if (!in) p = 1.0f - p;
            if (animationRect_.x == 0 && animationRect_.y == 0 && animationRect_.width == 0 &&
                animationRect_.height == 0) {
                animationRect_ = newDialog->GetAnimationRect(kind);
            }
            const Bitmap& full = in ? oldPic : newPic;
            const Bitmap& scaled = in ? newPic : oldPic;
            const float s = 0.6f * p + 0.4f;
            const int sw = int(float(animationRect_.width) * s);
            const int sh = int(float(animationRect_.height) * s);
            const UiRect shown = sw < 1 || sh < 1 ? UiRect{}
                                                  : UiRect{W / 2 - sw / 2, H / 2 - sh / 2, sw, sh};
            // Each frame of a zoom is drawn over the last: the whole picture
            // under the scaled one shows already wherever the last scaled one
            // did not lie, so only that place is drawn again (nothing while
            // the scaled picture grows over it). A screen of some 300,000
            // pixels a frame less, some 18 times for each box that opens.
            const bool overLast = zoomKind_ == kind && zoomDim_ == dim && !zoomShown_.IsEmpty();
            const bool grows = overLast && UiRect::Encloses(shown, zoomShown_);
            if (newInBackBuffer_) {
                // The old picture is on the screen already, as the snapshot
                // put it there, wherever the new one has not yet grown over.
            } else if (!grows && overLast && UiRect::Encloses(zoomShown_, shown)) {
                const UiRect r = UiRect::Intersect(zoomShown_, {0, 0, W, H});
                BlitToDevice(full, r.x, r.y, r.x, r.y, r.width, r.height, dim);
            } else if (!grows) {
                BlitToDevice(full, 0, 0, 0, 0, W, H, dim);
            }
            ForgetZoomFrame();
            if (shown.IsEmpty()) break;
            BlitScaledToDevice(scaled, animationRect_, shown.x, shown.y, sw, sh, dim);
            zoomShown_ = shown;
            zoomKind_ = kind;
            zoomDim_ = dim;
            break;
        }
        default:
            break;
    }
}

void MainWindowBase::LoadLayoutsForSize() {
    if (layoutsValid_) return;
    // The skin's screen background may change with the size: dialogs that
    // show it let go of the old image and take the new one when they bind
    // their layouts again.
    for (Dialog* d : stack_) {
        if (!d->HasSkinBackground()) continue;
        BitmapHandle none;
        d->SetBackgroundImage(none);
    }
    Application* app = Application::Current();
    if (!app) return;
    AppServices& s = app->Services();
    if (s.Exists(Service::SkinManager) && s.LoadLayouts(width_, height_, true)) {
        s.LoadSkinPacks(width_, height_);
        layoutsValid_ = true;
    }
}

void MainWindowBase::RelayoutAll() {
    layoutsValid_ = false;
    if (Application* app = Application::Current()) app->Services().ClearGlyphCache();
    LoadLayoutsForSize();
    for (Dialog* d : stack_) d->BindLayout();
}

void MainWindowBase::OnSize(int width, int height) {
    if (behindDesktop_ || width <= 0 || height <= 0) return;
    // Only a change of both dimensions (a rotation) is taken once layouts are
    // loaded; an input panel changing the height alone is not.
    if (layoutsValid_ && (width == width_ || height == height_)) return;
    layoutsValid_ = false;
    ForgetZoomFrame();
    width_ = width;
    height_ = height;
    LoadLayoutsForSize();
    backBuffer_ = NewPicture(width, height);
    animationBuffer_.reset();
    newInBackBuffer_ = false;
    Application* app = Application::Current();
    deviceDepth_ = app ? app->Services().ColorDepth() : 32;
    int64_t bytes = 0;
    switch (deviceDepth_) {
        case 16:
            bytes = int64_t(width) * height * 2;
            break;
        case 24:
            bytes = int64_t(height) * ScreenRowBytes24(width);
            break;
        case 32:
            bytes = int64_t(width) * height * 4;
            break;
        default:
            bytes = 0;
            break;
    }
    device_.Release();
    // A 32-bit screen takes the frames in the window's own image where it
    // has one: a buffer of the screen's size less, and one copy less of
    // every frame on its way to the screen.
    screenImage_ = deviceDepth_ == 32 && ScreenImage(width, height) != nullptr;
    // The image is cleared whole: its pages come in with one call rather
    // than a fault each (some 300 for a 640x480 screen).
    if (screenImage_) {
        uint8_t* image = ScreenImage(width, height);
        VmPrefaultWithin(image, size_t(bytes));
        std::memset(image, 0, size_t(bytes));
    } else if (bytes > 0) {
        device_.Allocate(AllocatorForSize(size_t(bytes)), int32_t(bytes));
        if (device_.data) {
            VmPrefaultWithin(device_.data, size_t(bytes));
            std::memset(device_.data, 0, size_t(bytes));
        }
    }
    for (Dialog* d : stack_) {
        d->SetSize(width, height);
        d->BindLayout();
    }
}

void MainWindowBase::TickFrameClock() {
    uint32_t now = GetTickCountMs();
    if (lastTick_ == 0) {
        lastTick_ = now;
        return;
    }
    frameDelta_ = now - lastTick_;  // unsigned: right across the tick wrap
    lastTick_ = now;
}

void MainWindowBase::Compose(const UiRect& rect) {
    if (rect.width <= 0 || rect.height <= 0) return;
    Dialog* top = TopDialog();
    if (!top) {
        if (backBuffer_) FillPicture(*backBuffer_, 0xFFFFFFFFu);
        if (animationBuffer_) FillPicture(*animationBuffer_, 0xFFFFFFFFu);
        return;
    }
    if (!top->RedrawEnabled()) return;
    UiRect r = rect;
    if (auto* opener = dynamic_cast<Dialog*>(top->GetHost())) {
        if (opener->SwapAnimationKind() != 0) {
            r = {opener->X(), opener->Y(), opener->Width(), opener->Height()};
        }
    }
    if (top->SwapAnimationKind() != 0) {
        Present({0, 0, width_, height_});
        return;
    }
    if (!backBuffer_) return;
    top->PaintTo(*backBuffer_, r);
    CopyToDevice(*backBuffer_, r);
    Present(r);
}
