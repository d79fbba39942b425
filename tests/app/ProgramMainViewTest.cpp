// The map screen's services over the program's: the GPS log's path handed
// back is the file the logger writes, and missing services answer "absent".
#include <gtest/gtest.h>

#include <string>

#include "app/ProgramMainView.h"
#include "app/ProgramServices.h"
#include "gps/GpsLogger.h"
#include "platform/clock.h"
#include "support/TempDeviceRoot.h"

TEST(ProgramMainView, ANewGpsLogIsAnsweredWithTheFileTheLoggerWrites) {
    platform::ManualClock clock(1000, 1366020000000);  // 2013-04-15
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\Trovika");
    ProgramServices program;
    ProgramMainView view(program);
    // With no logger created yet, the view answers with an empty path and -1 for the free space,
    // instead of failing.
    EXPECT_EQ(view.StartLog(), "");
    EXPECT_EQ(view.LogSpaceFree(), -1);

    program.CreateGpsLogger("\\SDMMC\\Trovika\\LOGS");
    program.ConfigureGpsLogger(3, 1);
    const std::string path = view.StartLog();
    // The name is the clock's day, 20130415, and a four-digit number, here 0001. Only the parent
    // folder was made above, so LOGS comes into being on the way to this file.
    EXPECT_EQ(path, "\\SDMMC\\Trovika\\LOGS\\20130415_0001.glog");
    EXPECT_TRUE(view.IsLogging());
    EXPECT_TRUE(root.Exists(path));
    EXPECT_GT(view.LogSpaceFree(), 0);
    view.StopLog();
    EXPECT_FALSE(view.IsLogging());
}

TEST(ProgramMainView, WithoutReceiverOrControllerEverythingIsAbsent) {
    TempDeviceRoot root;
    ProgramServices program;
    ProgramMainView view(program);
    EXPECT_TRUE(view.IsGpsUnavailable());
    EXPECT_EQ(view.Fix().fixState, 0);
    EXPECT_FALSE(view.Fix().portOpen);
    EXPECT_EQ(view.NaviState(), 0);
    EXPECT_FALSE(view.HasNaviInfo());
    MainViewGuidance g;
    // The false return is what tells the caller that there is no guidance to show.
    EXPECT_FALSE(view.UpdateGuidance(1, 2, 3, 4, g));
    EXPECT_TRUE(view.RoutePoints().empty());
    EXPECT_EQ(view.PanelTexts(), nullptr);
    // An auto zoomer is handed out even without a controller, and its normal zoom is the 500 it
    // was given.
    EXPECT_EQ(view.NewAutoZoomer(500)->NormalZoom(), 500);
}
