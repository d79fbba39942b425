/*
 * Shows speed, distance and a time on the map screen by pushing cached texts into child elements
 * that are looked up by name. Update stores the new speed and texts, and Refresh writes them out.
 * Taps and layout passes call Refresh too, so they work from the same cache. The time choice is
 * read from the settings on each Refresh when a store is set; otherwise the panel's own member
 * holds it.
 */
#include "mapscreen/NaviPanel.h"

#include <cstdlib>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"

NaviPanel::NaviPanel() : NaviPanelBase("", kPanelId, "NaviPanel") {
    auto add = [this](UiElement* child) {
        child->SetVisible(true);
        AddChild(child);
    };
    auto addButton = [this, &add](const char* name, int id) {
        auto* button = new ImageButton("", id, name);
        button->AddListener(this);
        add(button);
    };
    // The background buttons go first: the values are painted over them, and
    // the time fields, on top, take the taps that flip the time shown.
    add(new LabelButton("", -1, "NaviBtn"));
    for (const char* name : {"Speed_Btn", "Dist_Btn", "Time_Btn"}) addButton(name, -1);
    for (const char* name : {"Speed_Val", "Speed_Unit", "Dist_Val", "Dist_Unit"})
        add(new Label("", name));
    for (const char* name : {"Time_Val", "Time_Unit"}) addButton(name, kTimeFieldId);
}

// The cast is unchecked and callers use the result at once, so the name must be one the
// constructor created as a Label; "Time_Val" and "Time_Unit" belong to Button() instead.
Label* NaviPanel::Child(const char* name) const { return static_cast<Label*>(FindChild(name)); }

ImageButton* NaviPanel::Button(const char* name) const {
    return static_cast<ImageButton*>(FindChild(name));
}

void NaviPanel::SetValueFont(const FontHandle& font) {
    valueFont_ = font;
    Child("Speed_Val")->SetFont(font);
    Child("Dist_Val")->SetFont(font);
    Button("Time_Val")->SetLabelFont(font);
}

void NaviPanel::SetUnitFont(const FontHandle& font) {
    unitFont_ = font;
    Child("Speed_Unit")->SetFont(font);
    Child("Dist_Unit")->SetFont(font);
    Button("Time_Unit")->SetLabelFont(font);
}

void NaviPanel::SetValueFontDesc(const TextStyle& style) {
    Child("Speed_Val")->SetFontDesc(style);
    Child("Dist_Val")->SetFontDesc(style);
    Button("Time_Val")->SetLabelFontDesc(style);
}

void NaviPanel::SetUnitFontDesc(const TextStyle& style) {
    Child("Speed_Unit")->SetFontDesc(style);
    Child("Dist_Unit")->SetFontDesc(style);
    Button("Time_Unit")->SetLabelFontDesc(style);
}

// Speed_Val can answer for the whole group because SetValueFontDesc gives the same style to all
// three value fields.
TextStyle NaviPanel::GetValueFontDesc() const { return Child("Speed_Val")->GetFontDesc(); }
TextStyle NaviPanel::GetUnitFontDesc() const { return Child("Speed_Unit")->GetFontDesc(); }

void NaviPanel::Update(const NaviInfoTexts& model, int speedKmh) {
    speed_ = std::to_string(speedKmh);
    texts_ = model.PanelTexts();
    Refresh();
}

void NaviPanel::Refresh(bool, int) {
    Child("Speed_Val")->SetText(speed_);
    if (settings_ != nullptr)
        timeChoice_ = settings_->GetInt(SettingSection::Navigation, SettingKey::ShowArivalTime);
    Child("Dist_Val")->SetText(texts_.destinationDistance);
    Child("Dist_Unit")->SetText(texts_.destinationDistanceUnit);
    const bool hasFix = fix_ != nullptr && fix_->FixState() != 0;
    // The arrival clock needs both a choice other than 1 and a fix. With choice 0 and no fix the
    // remaining time is shown, but the choice is kept, so the clock appears on the first Refresh
    // after a fix. A clock time has no unit, hence the blanked field.
    if (timeChoice_ != 1 && hasFix) {
        Button("Time_Val")->SetText(TimeFieldText(texts_.destinationArrival));
        Button("Time_Unit")->SetText("");
    } else {
        Button("Time_Val")->SetText(TimeFieldText(texts_.destinationTime));
        Button("Time_Unit")->SetText(texts_.destinationTimeUnit);
    }
}

void NaviPanel::OnControlEvent(UiElement* sender, int code) {
    // A tap reaches the panel as pressed and then click: acting on both would
    // flip the choice twice.
    if (sender == nullptr || code != 1) return;
    if (sender->Id() == kTimeFieldId) {
        timeChoice_ = timeChoice_ == 0 ? 1 : 0;
        // Store before Refresh: it reads the setting back and would otherwise overwrite the
        // flipped choice with the old one.
        if (settings_ != nullptr)
            settings_->SetInt(SettingSection::Navigation, SettingKey::ShowArivalTime, timeChoice_);
        Refresh();
    } else if (sender->Id() == 1) {
        Refresh();
    }
}

void NaviPanel::OnLayout() {
    ImageButton::OnLayout();
    Refresh();
}

std::string NaviPanel::TimeFieldText(const std::string& time) {
    const size_t colon = time.find(':');
    if (colon == std::string::npos) return time;
    const std::string hours = time.substr(0, colon);
    // "26:30" gives 26 and is cut to "26", while "23:59" stays whole. The placeholder "--:--"
    // stays too, since atoi reads "--" as 0.
    return std::atoi(hours.c_str()) >= 24 ? hours : time;
}
