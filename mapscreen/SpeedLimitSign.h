// Decides whether the map screen shows a speed-limit sign and which one. It
// is a plain member of the map screen, not an element: it drives the image
// button that shows the sign (owned by the element tree, never by the sign)
// from an ordered set of sources, asked by ascending priority. Sources of
// equal priority count as the same entry, so a second one is refused. The
// first source that knows a limit decides alone: when it may not show in the
// current mode, the sign is hidden and later sources are not asked. UI
// thread only.
#pragma once

#include <cstdint>
#include <map>

class ImageButton;
class SpeedLimitSource;

class SpeedLimitSign {
public:
    static constexpr int kSignId = 36;
    // Skin images of the signs 30, 40, ... 140 km/h.
    static constexpr int32_t kFirstSignImage = 906;

    // sign may be null: then Update does nothing.
    explicit SpeedLimitSign(ImageButton* sign) : sign_(sign) {}
    SpeedLimitSign(const SpeedLimitSign&) = delete;
    SpeedLimitSign& operator=(const SpeedLimitSign&) = delete;

    // The sign button as the map screen creates it: name "SpeedLimit", empty
    // text, id 36, auto-size on, hidden. The caller owns it (its parent).
    static ImageButton* NewSignButton();

    // Stores the display mode (0 never, 1 over the limit only, 2 always),
    // then updates.
    void SetMode(int mode);
    int Mode() const { return mode_; }
    // False for a null source or one whose priority is already taken.
    bool AddSource(SpeedLimitSource* source);
    // Removes the entry of the source's priority; false when there is none.
    bool RemoveSource(SpeedLimitSource* source);
    // Shows the sign of the deciding source's limit, or hides it.
    void Update();

    // The skin image of the sign for a limit: 906 for 30 km/h up to 917 for
    // 140, a limit between two signs shows the lower one (35 shows 30, 145
    // shows 140); 0 (no sign) below 30 and from 150 on.
    static int32_t ImageForLimit(int limitKmh);

private:
    ImageButton* sign_;
    int mode_ = 0;
    std::map<int, SpeedLimitSource*> sources_;
};
