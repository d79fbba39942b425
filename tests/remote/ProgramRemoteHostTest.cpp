#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/net.h"
#include "remote/ProgramRemoteHost.h"
#include "remote/RemoteServer.h"
#include "search/FavouritesList.h"
#include "support/TempDeviceRoot.h"

namespace {

constexpr const char* kDir = "\\SDMMC\\Trovika";

std::string Ask(RemoteServer& server, platform::Socket& client, const std::string& text) {
    client.Send(text);
    for (int step = 0; step < 5000; ++step) {
        server.Poll();
        if (client.WaitReadable(1)) return client.ReceiveAvailable(1 << 16).bytes;
    }
    return "no answer";
}

// The program's favourites list behind the server: a favourite set by one
// request is found by the next, and removed. Services that do not exist
// answer as nothing would.
TEST(ProgramRemoteHostTest, RequestsReachTheProgramsServicesWhileTheyExist) {
    TempDeviceRoot root;
    root.MakeDir(kDir);
    std::unique_ptr<FavouritesList> favourites =
        std::make_unique<FavouritesList>(kDir, false, nullptr);
    ProgramRemoteHost::Services services;
    services.favourites = [&] { return favourites.get(); };
    services.programVersion = "7.4.1.8952";
    ProgramRemoteHost host(std::move(services));
    RemoteServer server(host, "trovika-remote-host-test-" + std::to_string(getpid()));
    ASSERT_TRUE(server.Start(0));
    auto client = platform::ConnectLoopback(server.Port());
    ASSERT_NE(client, nullptr);

    EXPECT_EQ(Ask(server, *client, "set_fav:string,Home;float,21.5;float,52.25;int,3;"),
              "result:int,0;");
    EXPECT_EQ(Ask(server, *client, "get_fav_location:string,Home;"),
              "result:int,0;float,21.50000;float,52.25000;");
    EXPECT_EQ(favourites->GetLocationAt(0).icon, 3);
    EXPECT_EQ(Ask(server, *client, "remove_fav:string,Home;"), "result:int,0;");
    EXPECT_EQ(Ask(server, *client, "get_fav_location:string,Home;"), "result:int,-9;");

    // No receiver, controller, map set or screen; then no favourites either.
    EXPECT_EQ(Ask(server, *client, "get_gps_location:int,1;"), "result:int,-8;");
    EXPECT_EQ(Ask(server, *client, "get_navigation_status:;"), "result:int,0;int,0;");
    EXPECT_EQ(Ask(server, *client, "set_destination:float,21;float,52;"), "result:int,0;");
    EXPECT_EQ(Ask(server, *client, "get_remote_identity:;"),
              "result:int,0;string,trovika version: 7.4.1. map version: ;");
    EXPECT_EQ(Ask(server, *client, "draw_map_image:float,21;float,52;int,500;int,0;"),
              "result:int,-9;");
    favourites.reset();
    EXPECT_EQ(Ask(server, *client, "set_fav:string,Home;float,21.5;float,52.25;int,3;"),
              "result:int,0;");
    EXPECT_EQ(Ask(server, *client, "get_fav_location:string,Home;"), "result:int,-9;");
}

}  // namespace
