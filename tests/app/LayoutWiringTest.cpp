// The program's layouts: read through the skin manager at start-up and freed
// at shutdown, and read again for a rotated screen with every dialog on the
// main window's stack placed anew.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RecordingServices.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramServices.h"
#include "platform/clock.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "tools/PackArchiveWriter.h"
#include "ui/Dialog.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutNode.h"
#include "ui/SkinManager.h"

namespace {

// Checks layouts from a skin pack that each test writes into a temporary device root, first
// through ProgramServices alone and then through a running Application with a main window. Parsed
// layouts land in the global LoadedLayoutTable under their DIALOG name, which is how a Dialog
// built as "Placed" finds its positions. The two layouts give "OK" different sizes and corner
// offsets, so a rectangle alone tells which one was applied.
constexpr char kSkins[] = "\\SDMMC\\Trovika\\skins\\";

// A skin with a landscape and a portrait layout that place "OK" in the
// bottom-right corner.
void WriteSkin() {
    PackArchiveWriter pack;
    pack.Add("\\styles", "1:Day,0,0,9\n");
    // 100p is the full screen extent: at 320x240 the button lands at 320-80=240, 240-40=200.
    pack.Add("Layout\\3002", "DIALOG Placed\nBEGIN\nBUTTON OK,100p-80,100p-40,80,40,0,0\nEND\n");
    pack.Add("Layout\\3001", "DIALOG Placed\nBEGIN\nBUTTON OK,100p-60,100p-30,60,30,0,0\nEND\n");
    ASSERT_EQ(pack.Save(std::string(kSkins) + "Day.pak"), 0);
}

// A missing element gives "none", so the comparison fails with readable text instead of
// dereferencing null.
std::string RectText(const UiElement* e) {
    if (!e) return "none";
    return std::to_string(e->X()) + "," + std::to_string(e->Y()) + " " +
           std::to_string(e->Width()) + "x" + std::to_string(e->Height());
}

TEST(LayoutWiring, ProgramServicesReadTheSkinsLayoutAndFreeIt) {
    TempDeviceRoot root;
    root.SetProgramPath();
    root.MakeDir(kSkins);
    WriteSkin();
    ProgramServices s;
    EXPECT_FALSE(s.LoadLayouts(320, 240, false)) << "no skin manager";
    s.CreateSkinManager();
    s.GetSkinManager()->ScanSkins();
    ASSERT_TRUE(s.SelectSkin("Day.pak"));
    ASSERT_TRUE(s.LoadLayouts(320, 240, false));
    ASSERT_EQ(LoadedLayoutTable.count("Placed"), 1u);
    // 320-80=240, so the landscape layout was chosen.
    EXPECT_EQ(LoadedLayoutTable.at("Placed")->FindChild("OK")->x, 240);
    s.FreeLayouts();
    EXPECT_TRUE(LoadedLayoutTable.empty());
}

// Services whose layouts come from a real skin manager.
class SkinnedServices : public RecordingServices {
public:
    using RecordingServices::RecordingServices;
    // The leading :: selects the free function; without it the call would not reach the real
    // loader.
    bool LoadLayouts(int w, int h, bool force) override {
        RecordingServices::LoadLayouts(w, h, force);
        return ::LoadLayouts(skin.get(), w, h, force);
    }
    // Must be filled before the services are moved into Application::Create, since the test's own
    // pointer is empty afterwards.
    std::unique_ptr<SkinManager> skin;
};

struct PlacedDialog : Dialog {
    PlacedDialog() : Dialog("Placed", true) {}
    int OnCreate() override {
        // The name must match the layout's BUTTON entry. The 10x10 rectangle is a placeholder that
        // no layout yields, so an unplaced button shows up.
        auto* ok = new UiElement("OK");
        ok->SetRect({0, 0, 10, 10});
        AddChild(ok);
        return 0;
    }
    const UiElement* Ok() const { return FindChild("OK"); }
};

TEST(LayoutWiring, ARotationPlacesEveryDialogOnTheStackFromTheNewLayout) {
    TempDeviceRoot root;
    root.SetProgramPath();
    root.MakeDir(kSkins);
    WriteSkin();
    platform::ManualClock clock{5000};
    platform::ScopedClock scoped{clock};
    ScopedEnv screen("TROVIKA_SCREEN", "320x240");
    std::vector<std::string> log;
    auto services = std::make_unique<SkinnedServices>(log);
    services->Make(Service::SkinManager);
    services->skin = std::make_unique<SkinManager>("\\SDMMC\\Trovika");
    services->skin->ScanSkins();
    ASSERT_TRUE(services->skin->SelectSkin("Day.pak"));
    Application::Create(nullptr, 0, "", std::move(services));
    auto* w = new MainWindow("Test");
    Application::Current()->mainWindow = w;
    MainWindow::SetMain(w);

    PlacedDialog below, above;
    w->PushDialog(&below);
    w->PushDialog(&above);
    EXPECT_EQ(RectText(below.Ok()), "240,200 80x40");
    EXPECT_EQ(RectText(above.Ok()), "240,200 80x40");

    // Width and height swap, selecting the portrait layout: 240-60=180, 320-30=290. The covered
    // dialog must move as well as the top one.
    w->WindowProc(platform::WM_SIZE, 0, platform::MakeLParam(240, 320));
    EXPECT_EQ(RectText(below.Ok()), "180,290 60x30");
    EXPECT_EQ(RectText(above.Ok()), "180,290 60x30");

    while (Dialog* top = w->TopDialog()) w->PopDialog(top);
    // The table is global, so its entries would otherwise outlive this test.
    FreeLayouts();
    Application::Shutdown();
}

}  // namespace
