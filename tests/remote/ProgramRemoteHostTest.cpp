#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/ReplacingSave.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "navigation/NaviEnvironment.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "remote/ProgramRemoteHost.h"
#include "remote/RemoteServer.h"
#include "search/FavouritesList.h"
#include "support/TempDeviceRoot.h"
#include "ui/MessageDlg.h"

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
    // Set again, the favourite moves: still one of that name, in its file
    // too.
    EXPECT_EQ(Ask(server, *client, "set_fav:string,Home;float,19.75;float,50.125;int,1;"),
              "result:int,0;");
    EXPECT_EQ(Ask(server, *client, "get_fav_location:string,Home;"),
              "result:int,0;float,19.75000;float,50.12500;");
    EXPECT_EQ(favourites->GetCount(), 1);
    EXPECT_EQ(Ask(server, *client, "set_fav:string,;float,19.75;float,50.125;int,1;"),
              "result:int,-6;");
    {
        const FavouritesList file(kDir, false, nullptr);
        ASSERT_EQ(file.Entries().size(), 1u);
        EXPECT_EQ(file.GetLocationAt(0).icon, 1);
    }
    EXPECT_EQ(Ask(server, *client, "remove_fav:string,Home;"), "result:int,0;");
    EXPECT_EQ(Ask(server, *client, "get_fav_location:string,Home;"), "result:int,-9;");
    // A favourites file that cannot be written (no descriptor left for the
    // temporary file, say) is a failure the client hears of.
    {
        ScopedSaveFault failing(SaveFault::kTemporaryFile);
        EXPECT_EQ(Ask(server, *client, "set_fav:string,Work;float,21.5;float,52.25;int,3;"),
                  "result:int,-9;");
    }
    EXPECT_EQ(Ask(server, *client, "get_fav_location:string,Work;"), "result:int,-9;");

    // No receiver, controller, map set or screen; then no favourites either.
    EXPECT_EQ(Ask(server, *client, "get_gps_location:int,1;"), "result:int,-8;");
    EXPECT_EQ(Ask(server, *client, "get_navigation_status:;"), "result:int,0;int,0;");
    EXPECT_EQ(Ask(server, *client, "set_destination:float,21;float,52;"), "result:int,0;");
    EXPECT_EQ(Ask(server, *client, "get_remote_identity:;"),
              "result:int,0;string,trovika version: 7.4.1. map version: ;");
    EXPECT_EQ(Ask(server, *client, "draw_map_image:float,21;float,52;int,500;int,0;"),
              "result:int,-9;");
    // Without a favourites list nothing can be stored, and the client hears so.
    favourites.reset();
    EXPECT_EQ(Ask(server, *client, "set_fav:string,Home;float,21.5;float,52.25;int,3;"),
              "result:int,-9;");
    EXPECT_EQ(Ask(server, *client, "get_fav_location:string,Home;"), "result:int,-9;");
}

// Counts the controller's boxes that would have opened: a box shown while
// boxes are not silenced would hold the main loop.
class BoxCountingEnvironment : public NaviEnvironment {
public:
    int ShowMessage(int, int, int, int, int, bool) override {
        ++(MessageBoxesSilent() ? quiet : opened);
        return -1;
    }
    int opened = 0;
    int quiet = 0;
};

// The controller refuses an empty place and a ninth via point. Over the
// program's own controller such requests are answered -6 without a box and
// without changing the route, and a request of another client sent at the
// same moment is answered in the same step.
TEST(ProgramRemoteHostTest, RefusedRoutePointsAreAnsweredAtOnceWithoutABox) {
    TempDeviceRoot root;
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    SettingsStore settings("\\trovika.opt", "\\default.opt");
    TimerQueue timers;
    BoxCountingEnvironment env;
    NavigationController navigation(settings, timers, &env, nullptr);
    ProgramRemoteHost::Services services;
    services.navigation = [&] { return &navigation; };
    ProgramRemoteHost host(std::move(services));
    RemoteServer server(host, "trovika-remote-host-test-" + std::to_string(getpid()));
    ASSERT_TRUE(server.Start(0));
    auto client = platform::ConnectLoopback(server.Port());
    auto other = platform::ConnectLoopback(server.Port());
    ASSERT_TRUE(client && other);

    // Each refusal, then at once another client's question: one step
    // answers both.
    auto refusedInOneStep = [&](const std::string& request) {
        server.Poll();  // both connections taken
        client->Send(request);
        other->Send("get_destination_maxcount:;");
        server.Poll();
        std::string replies[2];
        platform::Socket* sockets[2] = {client.get(), other.get()};
        for (int i = 0; i < 2; ++i) {
            if (sockets[i]->WaitReadable(2000))
                replies[i] = sockets[i]->ReceiveAvailable(1 << 16).bytes;
        }
        EXPECT_EQ(replies[1], "result:int,0;int,8;") << "the other client waited";
        return replies[0];
    };
    EXPECT_EQ(refusedInOneStep("add_destination:float,7.42;float,43.73;"), "result:int,-6;")
        << "no destination yet";
    EXPECT_EQ(navigation.ViaPointCount(), 0);

    EXPECT_EQ(refusedInOneStep("set_destination_list:float[],7.41,43.72,0.0000004,-0.0000009,"
                               "7.43,43.74;"),
              "result:int,-6;")
        << "a via point at about 0, 0";
    EXPECT_EQ(navigation.ViaPointCount(), 0);
    EXPECT_TRUE(navigation.GetDestination().IsEmpty());

    // Eight via points are the most; the ninth add is refused and leaves the
    // route as it was.
    EXPECT_EQ(Ask(server, *client, "set_destination:float,7.40;float,43.70;"), "result:int,0;");
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(
            Ask(server, *client, "add_destination:float,7.4" + std::to_string(i) + ";float,43.73;"),
            "result:int,0;");
    }
    EXPECT_EQ(navigation.ViaPointCount(), 8);
    EXPECT_EQ(refusedInOneStep("add_destination:float,7.49;float,43.79;"), "result:int,-6;")
        << "a ninth via point";
    EXPECT_EQ(navigation.ViaPointCount(), 8);
    EXPECT_EQ(navigation.GetDestination().x, 7480000);
    EXPECT_EQ(env.opened, 0);
    EXPECT_FALSE(MessageBoxesSilent()) << "boxes stay quiet only inside a request";
}

}  // namespace
