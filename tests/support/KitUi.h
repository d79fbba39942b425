// The toolkit's widgets over real text and pictures: a device root holding
// the kit skin and language written by the kit writer and the Vera font
// that the demo device ships, the skin manager on the kit skin for a
// screen size, a font cache, and a fresh process font engine in pixel
// sizes (deleted again with the helper). Header-only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/FontEngine.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"
#include "tools/SkinKit.h"
#include "ui/FontCache.h"
#include "ui/SkinManager.h"

class KitUi {
public:
    static constexpr const char* kFolder = "\\SDMMC\\Trovika";

    // With `root`, the kit goes into that device root (a program's start-up
    // test made it), which must outlive the helper; else into its own.
    KitUi(int width, int height, TempDeviceRoot* root = nullptr)
        : own_(root ? nullptr : std::make_unique<TempDeviceRoot>()), root_(root ? *root : *own_) {
        root_.SetProgramPath();
        root_.MakeDir(std::string(kFolder) + "\\skins");
        std::string error;
        EXPECT_TRUE(WriteKit(kFolder, error)) << error;
        if (!root_.Exists(std::string(kFolder) + "\\Vera.ttf"))
            LinkHostFile(root_, std::string(kFolder) + "\\Vera.ttf", VeraFile("Vera.ttf"));
        FontEngine::DeleteInstance();
        EXPECT_EQ(FontEngine::Instance().ScanFonts(kFolder), 1);
        FontEngine::Instance().SetPixelSizeMode(true);
        skin_.ScanLanguages();
        EXPECT_TRUE(skin_.SelectSkin(kKitSkinName));
        EXPECT_TRUE(skin_.SetLanguage("en_GB"));
        skin_.SetScreenSize(width, height);
    }
    ~KitUi() { FontEngine::DeleteInstance(); }
    KitUi(const KitUi&) = delete;
    KitUi& operator=(const KitUi&) = delete;

    SkinManager& Skin() { return skin_; }
    const TempDeviceRoot& Root() const { return root_; }

private:
    std::unique_ptr<TempDeviceRoot> own_;
    TempDeviceRoot& root_;
    SkinManager skin_{kFolder};
    FontCache fonts_;
};
