#include <gtest/gtest.h>

#include <optional>

#include "base/DynLib.h"
#include "support/ScopedLibraryFunction.h"
#include "support/TempDeviceRoot.h"

namespace {

int Answer() { return 42; }

TEST(DynLibTest, OnlyRegisteredStandInsLoad) {
    auto answer = std::make_optional<ScopedLibraryFunction>("standin.dll", "Answer", &Answer);
    for (const char* name : {"standin.dll", "STANDIN.DLL", "standin", "\\windows\\standin.dll"}) {
        SCOPED_TRACE(name);
        DynLib lib(name);
        ASSERT_TRUE(lib.IsLoaded());
        auto fn = lib.GetProcAs<int (*)()>("Answer");
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(), 42);
        EXPECT_EQ(lib.GetProc("answer"), nullptr);  // function names keep their case
        EXPECT_EQ(lib.GetProc("Other"), nullptr);
    }
    DynLib missing("naviapi.dll");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetProc("AtlasSetBKLightLevel"), nullptr);

    answer.reset();
    DynLib gone("standin.dll");
    EXPECT_FALSE(gone.IsLoaded());
}

TEST(DynLibTest, ALibraryLoadedAsDataGivesNoFunctions) {
    TempDeviceRoot root;
    root.WriteFile("\\SDMMC\\Trovika\\skin.dll", "not code");
    ScopedLibraryFunction answer("skin.dll", "Answer", &Answer);
    DynLib data("\\SDMMC\\Trovika\\skin.dll", true);
    EXPECT_TRUE(data.IsLoaded());
    EXPECT_EQ(data.GetProc("Answer"), nullptr);
    DynLib absent("\\SDMMC\\Trovika\\none.dll", true);
    EXPECT_FALSE(absent.IsLoaded());
}

}  // namespace
