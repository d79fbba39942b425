// The value panel of the map screen's navigation layout: the current speed,
// the distance left to the destination, and either the remaining travel
// time or the arrival clock (the setting ShowArivalTime, 1 = remaining time;
// the arrival clock only while the receiver has a fix). A tap on either time
// field flips the setting. It keeps the last texts between updates, so a
// layout switch shows them again without a new update.
//
// Its ten children are created under fixed names and placed by the skin
// layout entries of those names; the panel writes only the value fields and
// the distance and time units. UI thread only.
#pragma once

#include <string>

#include "graphics/FontDesc.h"
#include "mapscreen/NaviPanelTexts.h"
#include "ui/FontCache.h"
#include "ui/ImageButton.h"

class Label;
class LabelButton;
class SettingsStore;

// The panel operations of the map screen's value panels.
class NaviPanelBase : public ImageButton {
public:
    using ImageButton::ImageButton;

    virtual void SetPanelFont(const FontHandle&) {}
    virtual void SetValueFont(const FontHandle&) {}
    virtual void SetUnitFont(const FontHandle&) {}
    virtual FontHandle GetPanelFont() const = 0;
    virtual FontHandle GetValueFont() const = 0;
    virtual FontHandle GetUnitFont() const = 0;
    virtual void SetValueFontDesc(const TextStyle&) {}
    virtual void SetUnitFontDesc(const TextStyle&) {}
    virtual TextStyle GetValueFontDesc() const = 0;
    virtual TextStyle GetUnitFontDesc() const = 0;
    virtual void Update(const NaviInfoTexts&, int) {}
    virtual void Refresh(bool, int) {}
};

class NaviPanel : public NaviPanelBase {
public:
    static constexpr int kPanelId = 32;
    static constexpr int kTimeFieldId = 2;

    // Name "NaviPanel", empty text, id 32, hidden; the ten children visible.
    NaviPanel();

    // Borrowed; without settings the time choice lives in the panel alone;
    // without a fix source there is no fix.
    void SetSettings(SettingsStore* settings) { settings_ = settings; }
    void SetFixSource(const GpsFixStateSource* fix) { fix_ = fix; }
    const GpsFixStateSource* FixSource() const { return fix_; }

    void SetPanelFont(const FontHandle& font) override { panelFont_ = font; }
    // Also given to "Speed_Val", "Dist_Val" and the label of "Time_Val".
    void SetValueFont(const FontHandle& font) override;
    // Also given to "Speed_Unit", "Dist_Unit" and the label of "Time_Unit".
    void SetUnitFont(const FontHandle& font) override;
    FontHandle GetPanelFont() const override { return panelFont_; }
    FontHandle GetValueFont() const override { return valueFont_; }
    FontHandle GetUnitFont() const override { return unitFont_; }
    void SetValueFontDesc(const TextStyle& style) override;
    void SetUnitFontDesc(const TextStyle& style) override;
    // Those of "Speed_Val" and "Speed_Unit".
    TextStyle GetValueFontDesc() const override;
    TextStyle GetUnitFontDesc() const override;

    // Caches the speed ("%d", km/h) and the model's texts, then refreshes.
    void Update(const NaviInfoTexts& model, int speedKmh) override;
    // Shows the cached texts; both arguments are ignored.
    void Refresh(bool landscape, int halfWidth) override;
    void Refresh() { Refresh(false, 0); }

    // A tap (click) on a time field flips ShowArivalTime (0 to 1, anything
    // else to 0) and refreshes; other senders are ignored.
    void OnControlEvent(UiElement* sender, int code) override;
    void OnLayout() override;

    // What a time text shows: whole hours alone from 24 on ("26:30" shows
    // "26"), any other text unchanged.
    static std::string TimeFieldText(const std::string& time);

private:
    Label* Child(const char* name) const;
    ImageButton* Button(const char* name) const;

    FontHandle panelFont_;
    FontHandle valueFont_;
    FontHandle unitFont_;
    std::string speed_;
    NaviPanelTexts texts_;
    int timeChoice_ = 1;
    SettingsStore* settings_ = nullptr;
    const GpsFixStateSource* fix_ = nullptr;
};
