// Fuzz target of the splash screen: the input's first byte says how many of
// the following bytes are the pack's "\animinfo" script; the rest is picture
// 1 of the size folder (picture 2 and the still picture are good ones). The
// splash opens the pack and plays the whole script on a manual clock, which
// the main-loop step moves on (in long strides once the script drags on);
// whatever the bytes, neither the script, the pictures nor the fade may
// crash or read outside the pictures.
// fuzz-max-len: 4096
#include <algorithm>
#include <string>
#include <vector>

#include "graphics/FontEngine.h"
#include "platform/clock.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/PackArchiveWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"
#include "ui/DialogHost.h"
#include "ui/SplashDlg.h"

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;

std::vector<uint8_t> Png(int width, int height, uint32_t colour) {
    return EncodeRgbaPng(std::vector<uint32_t>(size_t(width) * size_t(height), colour), width,
                         height);
}

// A host with no stack whose main-loop step only moves the clock.
class ClockHost : public DialogHost {
public:
    explicit ClockHost(platform::ManualClock& clock) : clock_(clock) {}
    void PushDialog(Dialog*) override {}
    void PopDialog(Dialog*) override {}
    void RemoveDialog(Dialog*) override {}
    Dialog* TopDialog() const override { return nullptr; }
    void SetDialogTimer(int, UiElement*, int) override {}
    void KillDialogTimer(UiElement*) override {}
    void DropPostedMessages(UiElement*) override {}
    void SetCapture(bool) override {}
    bool PostToElement(UiElement*, int) override { return false; }
    void RelayoutAllDialogs() override {}
    void InvalidateTop(const UiRect&) override {}
    void Invalidate(const UiRect&) override {}
    void Update() override {}
    void Idle() override { clock_.Advance(++passes_ < 200 ? 40 : 1u << 28); }
    bool IsDoubleBuffered() const override { return false; }
    void SnapshotForAnimation(Dialog*, int) override {}
    void RenderToAnimationBuffer(Dialog*) override {}
    void ComposeSwapAnimation(Dialog*, int, float) override {}
    uint32_t FrameDelta() const override { return 40; }
    int Width() const override { return kWidth; }
    int Height() const override { return kHeight; }

private:
    platform::ManualClock& clock_;
    int passes_ = 0;
};

std::string Input(const std::string& script, const std::vector<uint8_t>& picture) {
    return std::string(1, char(script.size())) + script + FuzzBytes(picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t scriptSize = std::min<size_t>(data[0], size - 1);
    PackArchiveWriter pack;
    pack.Add("\\animinfo", std::string(reinterpret_cast<const char*>(data + 1), scriptSize));
    pack.Add("PNG32X24\\1.PNG", std::string(reinterpret_cast<const char*>(data + 1 + scriptSize),
                                            size - 1 - scriptSize));
    pack.Add("PNG32X24\\2.PNG", Png(kWidth, kHeight, 0xFF00FF00u));
    pack.Add("PNG320X240\\3.PNG", Png(8, 40, 0x80FF0000u));
    pack.Add("PNG32X24\\102.PNG", Png(kWidth, kHeight, 0xFFFFFFFFu));
    const std::vector<uint8_t> bytes = pack.Build();
    WriteFuzzFile("sp.pak", bytes.data(), bytes.size(), "Splash");

    platform::ManualClock clock(1000, 1356000000000);  // December 2012
    platform::ScopedClock scoped(clock);
    ClockHost host(clock);
    DialogHost* before = DialogHost::Current();
    DialogHost::SetCurrent(&host);
    {
        SplashDlg splash("\\Splash", false);
        splash.SetSize(kWidth, kHeight);
        splash.OnCreate();
        splash.RunAnimation();
        Bitmap frame(kWidth, kHeight);
        splash.PaintTo(frame, {0, 0, kWidth, kHeight});
    }
    DialogHost::SetCurrent(before);
    // The text label made the process font engine; it must not outlive
    // the allocators at exit.
    FontEngine::DeleteInstance();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    const std::vector<uint8_t> red = Png(kWidth, kHeight, 0xFF0000FFu);
    return {Input("1 0 500\r\n2 1000 500\r\n3 1000 0\r\n", red),
            Input("\r\n1 100\r\n\r\n2 x 7 more\r\n102 5 5", red),
            Input("1 0 0\r\n3 0 0\r\n2 0 0\r\n", Png(64, 10, 0xFF0000FFu)), Input("", red)};
}
