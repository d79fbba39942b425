#pragma once
// The first screen of the run: a picture animation from the splash pack
// ("sp.pak", or "spca.pak" up to 29 November 2012) in the program folder,
// then the still picture 102 with a one-line progress text (the dialog's
// text) in "Arial" 16. The pack's "\animinfo" script lists steps "picture
// delay fade": each picture shows for its delay, then the next fades in
// over its fade time, in place on the current picture. Pictures come from
// the folder of the exact screen size, else from the folder of the screen
// class, centred on black. A missing pack, script or picture never stops
// the start-up: the animation is skipped or ends early and the dialog shows
// what it has. It uses no skin. UI thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/PackArchive.h"
#include "graphics/BitmapHandle.h"
#include "ui/Dialog.h"

class Label;

struct SplashStep {
    int32_t picture = 0;
    int32_t delayMs = 0;
    int32_t fadeMs = 0;
    bool operator==(const SplashStep&) const = default;
};

// The steps of a script: lines end in CR LF (empty lines skipped), each
// holds blank-separated decimal numbers of which the first three count; a
// missing or malformed number, or a negative one, counts as 0.
std::vector<SplashStep> ParseSplashScript(std::string_view text);

// The splash pack's file name for a UTC date: "spca.pak" up to 29 November
// 2012, "sp.pak" after.
const char* SplashPackForDate(int year, int month, int day);

class SplashDlg : public Dialog {
public:
    static constexpr int32_t kFinalPicture = 102;
    static constexpr int kDefaultRefreshHz = 60;

    // Opens the pack chosen by today's date (UTC) in the program folder
    // and reads its script. largeScreen picks the picture folders of the
    // large screen class.
    SplashDlg(std::string programFolder, bool largeScreen);
    ~SplashDlg() override;

    // Closes the open pack, then opens the one of the date (when byDate),
    // else or failing that "sp.pak".
    void OpenPack(bool byDate);
    // The script of the open pack; none without one.
    void ReadAnimInfo();
    // The picture of the number for the dialog's size; empty when missing.
    void LoadPicture(BitmapHandle& out, int32_t number);
    // Shows the first picture and answers whether there is a fade to run.
    bool StartAnimation();
    // One step: answers whether the animation goes on.
    bool StepAnimation();
    // Plays the whole script, keeping the main loop alive between steps and
    // drawing a fade once a frame of the display, then shows the final
    // picture of "sp.pak".
    void RunAnimation();
    // The display's frames a second, which paces the fades; the display's
    // own rate by default, that default for 0 or less.
    void SetRefreshRate(int hz);
    // Starts the script and lets the main loop play it, a step a frame of
    // the display on the dialog's timer, while the caller goes on with other
    // work; FinishAnimation then plays what is left of it at once (nothing
    // when it is over). Either way it ends as RunAnimation does.
    void PlayAlong();
    void FinishAnimation();
    bool IsPlayingAlong() const { return timed_; }
    int RefreshRate() const { return refreshHz_; }
    // Stops a running animation (back to "sp.pak") and shows the final
    // picture.
    void StopAnimation();
    // Shows the final picture of the open pack: `decoded` when given (taken
    // over), else decoded from the pack.
    void ShowFinalPicture(BitmapHandle* decoded = nullptr);

    // Lets the still picture go while another screen covers the dialog
    // (a screen-sized picture held for nothing); the next paint of the
    // dialog decodes it again. An animation still running keeps it.
    void ReleasePicture();
    bool HoldsPicture() const { return !BackgroundImage().IsEmpty() || !current_.IsEmpty(); }

    int OnCreate() override;
    void OnTextChanged() override;
    void PaintTo(Bitmap& target, const UiRect& clip) override;
    void Paint(Bitmap& target, const UiRect& clip) override;
    void UpdateBars() override;
    void OnTimer() override;
    // While a picture of the animation shows, opaque and over the whole
    // dialog: the still picture behind it is not drawn.
    bool PaintsOpaquely() const override;

    bool IsPackOpen() const { return header_ != nullptr; }
    const std::string& PackName() const { return packName_; }
    const std::vector<SplashStep>& Steps() const { return steps_; }
    bool IsAnimating() const { return animating_; }
    int32_t StepIndex() const { return stepIndex_; }
    const BitmapHandle& CurrentPicture() const { return current_; }
    Label* TextLabel() const { return label_; }

private:
    bool OpenNamed(const char* name);
    // The rest of the script, keeping the main loop alive between steps.
    void PlayRest();
    // Back to the main pack and its still picture.
    void EndAnimation();
    // The picture of a step: the still picture shown already when it is
    // that one (borrowed), else decoded as LoadPicture does.
    void LoadStepPicture(BitmapHandle& out, int32_t number);
    // The pack and size the still picture shown was decoded for.
    std::string FinalKey() const;
    void StopTimed();

    std::string folder_;
    bool largeScreen_;
    Label* label_ = nullptr;
    PackArchive archive_;
    uint8_t* header_ = nullptr;
    std::string packName_;
    int32_t stepIndex_ = 0;
    uint32_t lastTick_ = 0;
    int32_t elapsed_ = 0;
    bool animating_ = false;
    int refreshHz_ = kDefaultRefreshHz;
    // Played by the timer, at this size.
    bool timed_ = false;
    int playedWidth_ = 0;
    int playedHeight_ = 0;
    // The last step held its picture, for holdLeftMs_ more.
    bool holding_ = false;
    uint32_t holdLeftMs_ = 0;
    // The still picture shown as the background, and the pack and size it
    // was loaded for.
    const Bitmap* final_ = nullptr;
    std::string finalKey_;
    bool released_ = false;
    BitmapHandle current_;
    // current_ when StartAnimation found it opaque throughout; the fades
    // keep it so (they move a pixel only towards an opaque one).
    const Bitmap* opaqueCurrent_ = nullptr;
    BitmapHandle next_;
    std::vector<SplashStep> steps_;
};
