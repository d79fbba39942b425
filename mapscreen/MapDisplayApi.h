// How the remote-control server drives whatever map is on the screen: move
// and scale it, read its state, draw it into an image, close the program.
// Coordinates are int32 millionths of a degree unless an operation says
// otherwise; scales are the map view's (40 .. the map's largest); angles
// whole degrees. The defaults do nothing and answer 0, so a dialog that
// keeps them draws nothing and the server moves on to the next one.
//
// The server accepts local clients only; implementations add no access path
// of their own. UI thread only.
#pragma once

#include <cstdint>

class Bitmap;
class MapFollower;
class MapView;

class MapDisplayApi {
public:
    virtual ~MapDisplayApi() = default;

    virtual void SetCentre(int32_t, int32_t) {}
    virtual void SetScale(int32_t) {}
    virtual void SetCentreAndScale(int32_t, int32_t, int32_t) {}
    virtual void SetRotation(int32_t) {}
    // Makes a change visible.
    virtual void Refresh() {}
    // 1 when this implementation drives a map.
    virtual int32_t HasMap() { return 0; }
    virtual int32_t GetScale() { return 0; }
    virtual int32_t GetRotation() { return 0; }
    virtual int32_t GetCentreX() { return 0; }
    virtual int32_t GetCentreY() { return 0; }
    // 0 while no selection marker is shown.
    virtual int32_t GetSelectionX() { return 0; }
    virtual int32_t GetSelectionY() { return 0; }
    virtual bool IsFollowing() { return false; }
    virtual bool Is3D() { return false; }
    virtual void Set3D(bool) {}
    // Degrees: longitude and latitude of two corners.
    virtual void FitBounds(float, float, float, float) {}
    // True when it has drawn the map into the bitmap.
    virtual bool RenderToImage(Bitmap&) { return false; }
    virtual void CloseApplication() {}
};

// The map screen's implementation over its map view and follower (borrowed;
// the follower may be null: not following). Millionths to degrees multiply
// by 1e-6, degrees to millionths by 1e6 truncated towards zero.
class MapScreenDisplay : public MapDisplayApi {
public:
    MapScreenDisplay(MapView& view, MapFollower* follower) : view_(view), follower_(follower) {}

    void SetCentre(int32_t x, int32_t y) override;
    void SetScale(int32_t scale) override;
    void SetCentreAndScale(int32_t x, int32_t y, int32_t scale) override;
    void SetRotation(int32_t degrees) override;
    // Re-applies the scale, which repaints.
    void Refresh() override;
    int32_t HasMap() override { return 1; }
    int32_t GetScale() override;
    int32_t GetRotation() override;
    int32_t GetCentreX() override;
    int32_t GetCentreY() override;
    int32_t GetSelectionX() override;
    int32_t GetSelectionY() override;
    bool IsFollowing() override;
    bool Is3D() override;
    void Set3D(bool on) override;
    void FitBounds(float lon0, float lat0, float lon1, float lat1) override;
    bool RenderToImage(Bitmap& bitmap) override;
    // Ends the program: every open dialog, a box on top included, ends
    // with the window-closed code (DialogHost::RequestProgramEnd).
    void CloseApplication() override;

private:
    MapView& view_;
    MapFollower* follower_;
};
