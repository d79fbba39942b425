// The program's screens over the start menu: the destination menu and the
// options menu open at once; the route menu and the GPS information need
// their services, and the traffic-event list is not built.
#include <gtest/gtest.h>

#include <memory>

#include "app/ProgramServices.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/MainOptionsDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "support/TempDeviceRoot.h"
#include "ui/Dialog.h"

TEST(ProgramSubDialogs, WithoutServicesOnlyTheDestinationAndOptionsMenusOpen) {
    TempDeviceRoot root;
    ProgramServices services;
    SubDialogFactory* screens = services.GetSubDialogs();
    ASSERT_NE(screens, nullptr);
    EXPECT_NE(dynamic_cast<GoToDlg*>(screens->Make(SubDialog::GoTo).get()), nullptr);
    EXPECT_NE(dynamic_cast<MainOptionsDlg*>(screens->Make(SubDialog::MainOptions).get()), nullptr);
    for (SubDialog absent :
         {SubDialog::RouteMain, SubDialog::GpsInfo, SubDialog::TrafficEventList}) {
        EXPECT_EQ(screens->Make(absent), nullptr);
    }
}
