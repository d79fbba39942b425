#include <gtest/gtest.h>

#include <map>
#include <string>

#include "graphics/FontDesc.h"

namespace {

class FakeSkin : public FontSpecSource {
public:
    std::string GetFontSpec(int32_t fontId) const override {
        auto it = specs.find(fontId);
        return it == specs.end() ? std::string() : it->second;
    }
    std::map<int32_t, std::string> specs;
};

TEST(FontDesc, DefaultsOfTheDescriptorAndTheStyle) {
    const TextStyle style;
    EXPECT_EQ(style.textColour, 0x00FFFFFF);
    EXPECT_EQ(style.effectColour, 0);
    EXPECT_FALSE(style.shadow || style.halo);
    FakeSkin skin;
    skin.specs[3] = "";
    for (const FontSpecSource* source :
         {static_cast<const FontSpecSource*>(nullptr), static_cast<const FontSpecSource*>(&skin)}) {
        for (int32_t id : {3, 99}) {
            EXPECT_FALSE(SkinHasFont(source, id));
            const FontDesc d = FontDesc::LoadFromSkin(source, id);
            EXPECT_EQ(d.faceName, "Tahoma");
            EXPECT_EQ(d.size, 9);
            EXPECT_EQ(d.textColour, 0);
            EXPECT_EQ(d.effectColour, 0x00FFFFFF);
            EXPECT_FALSE(d.shadow || d.halo || d.fontFlag1 || d.fontFlag2);
            EXPECT_TRUE(d.fontFlag3);
        }
    }
}

TEST(FontDesc, SkinTextsGiveTheirFields) {
    FakeSkin skin;
    skin.specs[7] = "Arial,0000FF,FFFFFF,14,0,1,0,0,1";
    ASSERT_TRUE(SkinHasFont(&skin, 7));
    const FontDesc d = FontDesc::LoadFromSkin(&skin, 7);
    EXPECT_EQ(d.faceName, "Arial");
    EXPECT_EQ(d.textColour, 0x0000FF);  // red in the program's layout
    EXPECT_EQ(d.effectColour, 0xFFFFFF);
    EXPECT_EQ(d.size, 14);
    EXPECT_TRUE(d.shadow);
    EXPECT_FALSE(d.halo || d.fontFlag1 || d.fontFlag2);
    EXPECT_TRUE(d.fontFlag3);
    EXPECT_EQ(d.Style().effectColour, 0xFFFFFF);

    const struct {
        const char* spec;
        int32_t size;
        int32_t textColour;
        bool shadow;
        bool flag3;
    } cases[] = {
        {"Vera,ff,0,0x10,0,1,0,0,0", 16, 0xFF, true, false},     // hexadecimal size
        {"Vera,0x1F,0,010,0,true,0,0,1", 8, 0x1F, false, true},  // octal size; only "1" is on
        {"Vera,  12,0, 11,0, 1,0,0,1", 11, 0x12, false, true},   // blanks before numbers only
        {"Vera,zz,0,big", 9, 0, false, true},                    // unreadable and missing fields
        {"Vera", 9, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        const FontDesc got = FontDesc::Parse(c.spec);
        EXPECT_EQ(got.faceName, "Vera");
        EXPECT_EQ(got.size, c.size);
        EXPECT_EQ(got.textColour, c.textColour);
        EXPECT_EQ(got.shadow, c.shadow);
        EXPECT_EQ(got.fontFlag3, c.flag3);
    }
}

TEST(FontDesc, IdOnlyCallsReadTheRegisteredSkinWhileItIsRegistered) {
    FakeSkin skin;
    skin.specs[7] = "Arial,0,0,14";
    ASSERT_EQ(CurrentFontSpecSource(), nullptr);
    EXPECT_FALSE(SkinHasFont(7));
    SetFontSpecSource(&skin);
    EXPECT_TRUE(SkinHasFont(7));
    EXPECT_EQ(FontDesc::LoadFromSkin(7).size, 14);
    SetFontSpecSource(nullptr);
    EXPECT_EQ(FontDesc::LoadFromSkin(7).faceName, "Tahoma");
}

}  // namespace
