#include "ui/SplashDlg.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/DateTime.h"
#include "base/MemoryStream.h"
#include "base/NumberText.h"
#include "base/Path.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "platform/clock.h"
#include "platform/startuptimes.h"
#include "platform/window.h"
#include "ui/DialogHost.h"
#include "ui/FontCache.h"
#include "ui/Label.h"

namespace {

constexpr const char* kMainPack = "sp.pak";
constexpr const char* kDatedPack = "spca.pak";
// Dates packed as year * 512 + month * 32 + day; later than 29 November
// 2012 take the main pack.
constexpr int32_t kLastDatedDay = 2012 * 512 + 11 * 32 + 29;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// While a picture is held unchanged the animation sleeps between passes of
// the main loop, at most this long, so that messages are still taken.
constexpr uint32_t kHoldPassMs = 20;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The first three blank-separated numbers of the line; missing, malformed
// or negative ones as 0.
SplashStep ParseStepLine(std::string_view line) {
    int32_t values[3] = {0, 0, 0};
    size_t at = 0;
    for (int32_t& value : values) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at == line.size()) break;
        const size_t end = std::min(line.find(' ', at), line.size());
        bool ok = false;
        const int32_t v = ParseInt(line.substr(at, end - at), &ok);
        value = ok && v > 0 ? v : 0;
        at = end;
    }
    return {values[0], values[1], values[2]};
}

// The fade percentage after `ms` of a fade of fadeMs; above 99 at once for
// a fade of 0.
uint32_t FadePercent(int32_t ms, int32_t fadeMs) {
    if (fadeMs <= 0) return 100;
    const double p = double(ms) / double(fadeMs) * 100.0;
    if (!(p >= 0.0)) return 0;
    return p >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(p);
}

// The member's bytes decoded; empty when missing or not a picture.
void ReadPicture(PackArchive& archive, const uint8_t* header, const std::string& name,
                 BitmapHandle& out) {
    uint32_t size = 0;
    uint8_t* bytes = archive.ReadMember(name.c_str(), header, size);
    if (bytes == nullptr) return;
    LoadBitmapFromMemory(out, bytes, static_cast<int32_t>(size));
    std::free(bytes);
}

// Whether every pixel's alpha is 255. Blocks of a fixed length, which the
// compiler turns into vector code.
bool AllOpaque(const uint32_t* pixels, size_t count) {
    constexpr size_t kBlock = 16;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        uint32_t all = ~0u;
        for (size_t k = 0; k < kBlock; ++k) all &= pixels[i + k];
        if (all < kOpaqueBlack) return false;
    }
    for (; i < count; ++i) {
        if (pixels[i] < kOpaqueBlack) return false;
    }
    return true;
}

}  // namespace

std::vector<SplashStep> ParseSplashScript(std::string_view text) {
    std::vector<SplashStep> steps;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && !IsLineEnd(text[end])) ++end;
        if (end > at) steps.push_back(ParseStepLine(text.substr(at, end - at)));
        at = end;
        while (at < text.size() && IsLineEnd(text[at])) ++at;
    }
    return steps;
}

const char* SplashPackForDate(int year, int month, int day) {
    return year * 512 + month * 32 + day > kLastDatedDay ? kMainPack : kDatedPack;
}

SplashDlg::SplashDlg(std::string programFolder, bool largeScreen)
    : Dialog("Splash", false), folder_(std::move(programFolder)), largeScreen_(largeScreen) {
    OpenPack(true);
    SetSkinBackground(false);
    ReadAnimInfo();
    SetRefreshRate(platform::DisplayRefreshHz());
}

SplashDlg::~SplashDlg() {
    if (header_) archive_.Close(header_);
    header_ = nullptr;
}

bool SplashDlg::OpenNamed(const char* name) {
    header_ = archive_.Open(JoinPath(folder_, name).c_str());
    packName_ = header_ ? name : "";
    return header_ != nullptr;
}

void SplashDlg::OpenPack(bool byDate) {
    if (header_) archive_.Close(header_);
    header_ = nullptr;
    packName_.clear();
    if (byDate) {
        const DateTime now = DateTime::Now();
        if (OpenNamed(SplashPackForDate(now.year, now.month, now.day))) return;
    }
    OpenNamed(kMainPack);
}

void SplashDlg::ReadAnimInfo() {
    steps_.clear();
    if (!header_) return;
    uint32_t size = 0;
    uint8_t* bytes = archive_.ReadMember("\\animinfo", header_, size);
    if (bytes == nullptr) return;
    steps_ = ParseSplashScript(std::string_view(reinterpret_cast<const char*>(bytes), size));
    std::free(bytes);
}

void SplashDlg::LoadPicture(BitmapHandle& out, int32_t number) {
    out.Release();
    if (!header_) return;
    const int w = Width();
    const int h = Height();
    char name[64];
    std::snprintf(name, sizeof name, "PNG%dX%d\\%d.PNG", w, h, number);
    ReadPicture(archive_, header_, name, out);
    if (!out.IsEmpty()) return;

    const char* folder = nullptr;
    if (largeScreen_) {
        folder = w < h ? "PNG480X640" : "PNG640X480";
    } else if (w == 480 && h == 272) {
        folder = "PNG480X234";
    } else {
        folder = w < h ? "PNG240X320" : "PNG320X240";
    }
    std::snprintf(name, sizeof name, "%s\\%d.PNG", folder, number);
    uint32_t size = 0;
    const std::unique_ptr<uint8_t, decltype(&std::free)> bytes(
        archive_.ReadMember(name, header_, size), &std::free);
    if (bytes == nullptr || w < 1 || h < 1) return;
    auto screen = std::make_unique<Bitmap>(w, h);
    if (screen->Pixels() == nullptr) return;
    std::fill(screen->Pixels(), screen->Pixels() + size_t(w) * size_t(h), kOpaqueBlack);
    // A picture that fits is decoded straight into the middle of the black
    // screen; any other (larger, a strip of frames, not a PNG) is decoded on
    // its own and what fits of its first frame copied.
    MemoryStream stream(bytes.get(), static_cast<int32_t>(size));
    if (DecodePngCentred(stream, *screen)) {
        out = BitmapHandle(screen.release(), true);
        return;
    }
    // A decode that failed part way may have written some rows.
    std::fill(screen->Pixels(), screen->Pixels() + size_t(w) * size_t(h), kOpaqueBlack);
    BitmapHandle picture;
    LoadBitmapFromMemory(picture, bytes.get(), static_cast<int32_t>(size));
    const Bitmap* src = picture.Get();
    if (src == nullptr || src->Pixels() == nullptr) return;
    const int cols = std::min(w, src->width);
    const int rows = std::min(h, src->FrameHeight());
    const int x0 = src->width < w ? (w - src->width) / 2 : 0;
    const int y0 = src->FrameHeight() < h ? (h - src->FrameHeight()) / 2 : 0;
    for (int y = 0; y < rows; ++y) {
        const uint32_t* from = src->Pixels() + size_t(y) * size_t(src->width);
        std::copy(from, from + cols, screen->Pixels() + size_t(y + y0) * size_t(w) + size_t(x0));
    }
    out = BitmapHandle(screen.release(), true);
}

std::string SplashDlg::FinalKey() const {
    return packName_ + " " + std::to_string(Width()) + "x" + std::to_string(Height());
}

void SplashDlg::LoadStepPicture(BitmapHandle& out, int32_t number) {
    // A script fades into the still picture, which the first layout of the
    // dialog decoded already: the fade reads it there (a picture faded
    // toward is never written) rather than decoding the same picture again.
    if (number == kFinalPicture && packName_ == kMainPack && final_ != nullptr &&
        BackgroundImage().Get() == final_ && finalKey_ == FinalKey()) {
        out.Release();
        out = BitmapHandle(const_cast<Bitmap*>(final_), false);
        return;
    }
    LoadPicture(out, number);
}

bool SplashDlg::StartAnimation() {
    const size_t n = steps_.size();
    if (n == 0) {
        opaqueCurrent_ = nullptr;
        LoadPicture(current_, kFinalPicture);
        return false;
    }
    LoadPicture(current_, steps_[0].picture);
    const Bitmap* first = current_.Get();
    opaqueCurrent_ = first != nullptr && first->Pixels() != nullptr &&
                             AllOpaque(first->Pixels(),
                                       size_t(first->width) * size_t(first->FrameHeight()))
                         ? first
                         : nullptr;
    if (n == 1) return false;
    // The picture to fade to is decoded at the first step, once the first
    // one is on the screen: the first frame waits for one picture only.
    next_.Release();
    if (current_.IsEmpty()) return false;
    stepIndex_ = 0;
    elapsed_ = 0;
    lastTick_ = GetTickCountMs();
    return true;
}

bool SplashDlg::StepAnimation() {
    if (!animating_) return false;
    if (next_.IsEmpty() && size_t(stepIndex_) + 1 < steps_.size()) {
        LoadStepPicture(next_, steps_[size_t(stepIndex_) + 1].picture);
        if (next_.IsEmpty()) return false;
    }
    const uint32_t now = GetTickCountMs();
    // Held at the largest value rather than wrapping past a long delay.
    elapsed_ =
        static_cast<int32_t>(std::min<int64_t>(int64_t(elapsed_) + (now - lastTick_), INT32_MAX));
    lastTick_ = now;
    const SplashStep& step = steps_[size_t(stepIndex_)];
    holding_ = static_cast<uint32_t>(elapsed_) <= static_cast<uint32_t>(step.delayMs);
    if (holding_) {
        holdLeftMs_ = static_cast<uint32_t>(step.delayMs) - static_cast<uint32_t>(elapsed_);
        return true;
    }
    if (size_t(stepIndex_) + 1 >= steps_.size()) return false;

    const uint32_t percent = FadePercent(elapsed_ - step.delayMs, step.fadeMs);
    const bool done = percent > 99;
    Bitmap* cur = current_.Get();
    const Bitmap* nxt = next_.Get();
    if (cur && nxt && cur->Pixels() && nxt->Pixels()) {
        // Pictures of different sizes (an exact-size folder beside a class
        // folder) blend over the pixels both have.
        const size_t count = std::min(size_t(cur->width) * size_t(cur->FrameHeight()),
                                      size_t(nxt->width) * size_t(nxt->FrameHeight()));
        const int32_t by = static_cast<int32_t>(std::min<uint32_t>(percent, 100));
        BlendOpaquePercent(cur->Pixels(), nxt->Pixels(), count, by);
    }
    if (!done) return true;
    elapsed_ = 0;
    ++stepIndex_;
    // The last picture's delay counts from the end of the fade into it:
    // with none, the animation is over now, not a frame later.
    if (size_t(stepIndex_) + 1 == steps_.size()) return steps_.back().delayMs > 0;
    LoadStepPicture(next_, steps_[size_t(stepIndex_) + 1].picture);
    if (next_.IsEmpty()) return false;
    elapsed_ = static_cast<int32_t>(now - lastTick_);
    lastTick_ = now;
    return true;
}

void SplashDlg::RunAnimation() {
    animating_ = StartAnimation();
    PlayRest();
}

void SplashDlg::PlayAlong() {
    animating_ = StartAnimation();
    if (!animating_) {
        EndAnimation();
        return;
    }
    // What the script itself takes: each picture held, and faded to the
    // next but for the last.
    int64_t scriptMs = 0;
    for (size_t i = 0; i < steps_.size(); ++i) {
        scriptMs += steps_[i].delayMs;
        if (i + 1 < steps_.size()) scriptMs += steps_[i].fadeMs;
    }
    platform::NoteStartupFigure("splash script", scriptMs);
    playedWidth_ = Width();
    playedHeight_ = Height();
    timed_ = true;
    InvalidateSelf();
    SetTimer(std::max(1, 1000 / refreshHz_), this);
}

void SplashDlg::OnTimer() {
    if (!timed_) return;
    animating_ = StepAnimation();
    if (!animating_) {
        StopTimed();
        InvalidateSelf();
        EndAnimation();
    } else if (!holding_) {
        InvalidateSelf();
    }
}

void SplashDlg::FinishAnimation() {
    if (!timed_) return;
    StopTimed();
    PlayRest();
}

void SplashDlg::StopTimed() {
    timed_ = false;
    KillTimer(this);
}

void SplashDlg::PlayRest() {
    platform::Clock& clock = platform::CurrentClock();
    // A fade is drawn once a frame of the display: faster would blend and
    // draw pictures that never reach the screen. Frames are counted from the
    // start of each fade, so the pace does not drift with rounding.
    uint32_t paceStart = clock.TickMs();
    uint32_t frames = 0;
    while (animating_) {
        if (DialogHost* host = DialogHost::Current()) host->Idle();
        animating_ = StepAnimation();
        // A held picture is on the screen already: drawing it again would
        // only keep the processor busy until the next fade.
        if (animating_ && holding_) {
            clock.Sleep(std::min(holdLeftMs_, kHoldPassMs));
            paceStart = clock.TickMs();
            frames = 0;
            continue;
        }
        InvalidateSelf();
        if (!animating_) break;
        ++frames;
        const uint32_t due = paceStart + static_cast<uint32_t>(uint64_t{frames} * 1000u /
                                                                static_cast<uint32_t>(refreshHz_));
        const int32_t ahead = static_cast<int32_t>(due - clock.TickMs());
        if (ahead > 0) {
            clock.Sleep(static_cast<uint32_t>(ahead));
        } else if (-ahead > 1000 / refreshHz_) {
            // Fallen behind by more than a frame (a busy machine): the pace
            // starts again from now rather than catching up in a burst.
            paceStart = clock.TickMs();
            frames = 0;
        }
    }
    EndAnimation();
}

void SplashDlg::EndAnimation() {
    // A script played to its end in the main pack has the final picture
    // decoded already, as the last one it faded to.
    // A picture borrowed from the still picture is not handed over: the
    // still picture is there already.
    const bool finalAtHand = packName_ == kMainPack && next_.IsOwned() && !steps_.empty() &&
                             size_t(stepIndex_) + 1 == steps_.size() &&
                             steps_.back().picture == kFinalPicture;
    if (packName_ != kMainPack) OpenPack(false);
    ShowFinalPicture(finalAtHand ? &next_ : nullptr);
    next_.Release();
    opaqueCurrent_ = nullptr;
    current_.Release();
}

void SplashDlg::UpdateBars() {
    // A picture let go is decoded for the size of the next paint.
    if (released_) return;
    // A relayout of the start-up at the same size leaves an animation that
    // plays along running; another size ends it.
    if (timed_ && Width() == playedWidth_ && Height() == playedHeight_) return;
    if (timed_) StopTimed();
    StopAnimation();
}

void SplashDlg::SetRefreshRate(int hz) { refreshHz_ = hz > 0 ? hz : kDefaultRefreshHz; }

void SplashDlg::StopAnimation() {
    if (animating_) {
        animating_ = false;
        elapsed_ = 0;
        opaqueCurrent_ = nullptr;
        current_.Release();
        next_.Release();
        if (packName_ != kMainPack) OpenPack(false);
    }
    ShowFinalPicture();
}

void SplashDlg::ShowFinalPicture(BitmapHandle* decoded) {
    // Every relayout of the start-up asks for it again: the picture shown
    // stays while the pack and the size are the same.
    const std::string key = FinalKey();
    opaqueCurrent_ = nullptr;
    if (!BackgroundImage().IsEmpty() && BackgroundImage().Get() == final_ && key == finalKey_) {
        current_.Release();
        InvalidateSelf();
        return;
    }
    if (decoded != nullptr) {
        current_.Release();
        current_ = std::move(*decoded);
    } else {
        LoadPicture(current_, kFinalPicture);
    }
    final_ = current_.Get();
    finalKey_ = key;
    released_ = false;
    SetBackgroundImage(current_);
}

int SplashDlg::OnCreate() {
    label_ = new Label("", "");
    label_->SetTextAlignment(kAlignCenter);
    // The splash shows before any skin is open, so the skin's default font
    // would give black text on the pictures' dark sky: white with a dark
    // halo reads on any picture.
    label_->SetFontDesc({0xFFFFFF, 0x000000, false, true});
    if (FontCache* cache = FontCache::Current()) {
        FontHandle font;
        cache->GetFont(font, "Arial", 16, false, false, false);
        label_->SetFont(font);
    }
    label_->SetAlignment(kAlignCenter);
    label_->Relayout(true);
    label_->SetAutoSize(true);
    label_->SetVisible(true);
    AddChild(label_);
    if (!Text().empty()) label_->SetText(Text());
    return 0;
}

void SplashDlg::OnTextChanged() {
    if (label_) label_->SetText(Text());
}

void SplashDlg::ReleasePicture() {
    if (animating_ || timed_ || released_) return;
    BitmapHandle none;
    SetBackgroundImage(none);
    opaqueCurrent_ = nullptr;
    current_.Release();
    final_ = nullptr;
    finalKey_.clear();
    released_ = true;
}

bool SplashDlg::PaintsOpaquely() const {
    const Bitmap* picture = current_.Get();
    return picture != nullptr && picture == opaqueCurrent_ && X() >= 0 && Y() >= 0 &&
           picture->width >= X() + Width() && picture->FrameHeight() >= Y() + Height();
}

void SplashDlg::PaintTo(Bitmap& target, const UiRect& clip) {
    if (released_) ShowFinalPicture();
    Dialog::PaintTo(target, clip);
}

void SplashDlg::Paint(Bitmap& target, const UiRect& clip) {
    const Bitmap* picture = current_.Get();
    if (picture == nullptr) return;
    UiRect source = clip;
    UiPoint at{clip.x, clip.y};
    target.Blit(kBlitBlend, picture, source, at);
}
