#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/Bitmap.h"
#include "mapdata/LogCapture.h"
#include "mapscreen/MapDisplayApi.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "platform/shm.h"
#include "remote/RemoteHost.h"
#include "remote/RemoteServer.h"
#include "support/ScopedEnv.h"
#include "tools/RemoteRequestWriter.h"

namespace {

using Calls = std::vector<std::string>;

std::string Point(const Location& place) {
    return std::to_string(place.x) + "," + std::to_string(place.y);
}

// Records every change the server asks for, one line per call.
class FakeHost : public RemoteHost {
public:
    std::string ProgramVersion() override { return "7.4.1.8952"; }
    std::string MapVersion() override { return "Poland"; }
    GpsState Gps() override { return gps; }
    int ClearRoutePoints(bool resetEnds) override {
        calls.push_back("clear " + std::to_string(resetEnds));
        return 1;
    }
    int SetDestination(const Location& place) override {
        calls.push_back("destination " + Point(place) + " kind " + std::to_string(place.kind) +
                        (place.exact ? " exact" : "") + (place.name.empty() ? "" : " named"));
        destination = place;
        return 1;
    }
    int AddViaPoint(const Location& place) override {
        calls.push_back("via " + Point(place));
        if (onAddViaPoint) onAddViaPoint();
        return 1;
    }
    Location GetDestination() override { return destination; }
    int CalculateRoute(bool simulate) override {
        calls.push_back("calculate " + std::to_string(simulate));
        return 1;
    }
    int32_t NavigationState() override { return state; }
    int AddFavourite(const FavouriteLocation& f) override {
        calls.push_back("add favourite " + f.name + " " + Point(f) + " icon " +
                        std::to_string(f.icon) + (f.description.empty() ? "" : " described"));
        return favouriteAnswer;
    }
    int ReplaceFavourite(int index, const FavouriteLocation& f) override {
        calls.push_back("replace favourite " + std::to_string(index) + " with " + f.name + " " +
                        Point(f) + " icon " + std::to_string(f.icon));
        return favouriteAnswer;
    }
    int FindFavourite(std::string_view name) override { return name == "Home" ? 4 : -1; }
    int RemoveFavourite(int index) override {
        calls.push_back("remove favourite " + std::to_string(index));
        return 1;
    }
    bool FavouritePosition(int index, int32_t& x, int32_t& y) override {
        if (index != 4) return false;
        x = 21012345;
        y = -52230000;
        return true;
    }
    int ScreenWidth() override { return width; }
    int ScreenHeight() override { return height; }

    GpsState gps;
    int32_t state = 0;
    int width = 6, height = 4;
    int favouriteAnswer = 1;  // what adding and replacing a favourite answer
    Location destination = Location::MakePoint(true);
    std::function<void()> onAddViaPoint;
    Calls calls;
};

// A map display that records the calls and holds a view of its own.
class FakeDisplay : public MapDisplayApi {
public:
    FakeDisplay(std::string name, Calls& log) : name_(std::move(name)), log_(log) {}

    void SetCentre(int32_t x, int32_t y) override {
        Note("centre " + std::to_string(x) + "," + std::to_string(y));
        x_ = x;
        y_ = y;
    }
    void SetScale(int32_t scale) override {
        Note("scale " + std::to_string(scale));
        scale_ = scale;
    }
    void SetRotation(int32_t degrees) override {
        Note("rotation " + std::to_string(degrees));
        rotation_ = degrees;
    }
    void Refresh() override { Note("refresh"); }
    int32_t GetScale() override { return scale_; }
    int32_t GetRotation() override { return rotation_; }
    int32_t GetCentreX() override { return x_; }
    int32_t GetCentreY() override { return y_; }
    bool Is3D() override { return is3D_; }
    void Set3D(bool on) override {
        Note(std::string("3d ") + (on ? "on" : "off"));
        is3D_ = on;
    }
    void FitBounds(float x0, float y0, float x1, float y1) override {
        Note("fit " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) +
             " " + std::to_string(y1));
        is3D_ = false;
    }
    bool RenderToImage(Bitmap& bitmap) override {
        Note("render");
        if (!draws) return false;
        // Pixel i gets the bytes red i, green 2i, blue 3i, alpha 255, in
        // memory order, with the view it was asked for.
        uint32_t* pixels = bitmap.Pixels();
        for (int32_t i = 0; i < bitmap.width * bitmap.height; ++i) {
            uint8_t* p = reinterpret_cast<uint8_t*>(pixels + i);
            p[0] = uint8_t(i);
            p[1] = uint8_t(2 * i);
            p[2] = uint8_t(3 * i);
            p[3] = 255;
        }
        renderedView = std::to_string(x_) + "," + std::to_string(y_) + " scale " +
                       std::to_string(scale_) + " rotation " + std::to_string(rotation_);
        return true;
    }
    void CloseApplication() override {
        Note("close application");
        if (onClose) onClose();
    }

    bool draws = false;
    std::function<void()> onClose;
    int32_t x_ = 1, y_ = 2, scale_ = 3, rotation_ = 4;
    bool is3D_ = true;
    std::string renderedView;

private:
    void Note(const std::string& call) { log_.push_back(name_ + " " + call); }

    std::string name_;
    Calls& log_;
};

// A client of the server under test. Each request is served by stepping
// the server until the reply (or the close) arrives, with a deadline.
class Client {
public:
    explicit Client(RemoteServer& server)
        : server_(server), socket_(platform::ConnectLoopback(server.Port())) {}

    bool Connected() const { return socket_ != nullptr; }
    void Send(const std::string& text) { ASSERT_EQ(socket_->Send(text), long(text.size())); }
    // The reply; "closed" when the server closed the connection instead.
    std::string Receive() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            server_.Poll();
            if (!socket_->WaitReadable(1)) continue;
            const platform::Socket::Received got = socket_->ReceiveAvailable(1 << 16);
            if (!got.bytes.empty()) return got.bytes;
            if (got.closed) return "closed";
        }
        return "no answer";
    }
    std::string Ask(const std::string& text) {
        Send(text);
        return Receive();
    }

private:
    RemoteServer& server_;
    std::unique_ptr<platform::Socket> socket_;
};

// A block name of this process's own.
std::string BlockName() { return "trovika-remote-test-" + std::to_string(getpid()); }

class RemoteServerTest : public ::testing::Test {
protected:
    RemoteServerTest() : server_(host_, BlockName()) { EXPECT_TRUE(server_.Start(0)); }

    FakeHost host_;
    RemoteServer server_;
    Calls displayCalls_;
};

TEST_F(RemoteServerTest, RequestsAreAnsweredAsTheirFunctionSays) {
    struct Case {
        const char* label;
        std::string request;
        std::string reply;
        std::function<void(FakeHost&)> setup;
    };
    const RemoteHost::GpsState fix{1, 21012345, -52230000, false};
    const Case cases[] = {
        {"version", "get_remote_version:;", "result:int,0;string,1.0.0;", nullptr},
        {"version without item", "get_remote_version:", "result:int,-6;", nullptr},
        {"bare version", "get_remote_version", "result:int,0;string,1.0.0;", nullptr},
        {"version with return code", "ret_code:int,7;get_remote_version:;",
         "result:int,0;string,1.0.0;", nullptr},
        {"return code only", "ret_code:int,7;", "result:int,-6;", nullptr},
        {"unknown", "foo:;", "result:int,-5;", nullptr},
        {"unknown with values", "foo:int,1;", "result:int,-6;", nullptr},
        {"wrong types", "set_destination:int,1;int,2;", "result:int,-6;", nullptr},
        {"identity", "get_remote_identity:;",
         "result:int,0;string,trovika version: 7.4.1. map version: Poland;", nullptr},
        {"maximum destinations", "get_destination_maxcount:;", "result:int,0;int,8;", nullptr},
        {"no fix", "get_gps_status:;", "result:int,0;int,0;", nullptr},
        {"fix", "get_gps_status:;", "result:int,0;int,2;", [](FakeHost& h) { h.gps.fixState = 1; }},
        {"differential fix", "get_gps_status:;", "result:int,0;int,2;",
         [](FakeHost& h) { h.gps.fixState = 2; }},
        {"port reopening", "get_gps_status:;", "result:int,0;int,1;",
         [](FakeHost& h) { h.gps.fixState = 3; }},
        {"location mode 2", "get_gps_location:int,2;", "result:int,-6;", nullptr},
        {"location mode 1 with a fix", "get_gps_location:int,1;",
         "result:int,0;float,21.01234;float,-52.23000;", [&](FakeHost& h) { h.gps = fix; }},
        {"location mode 1 simulated", "get_gps_location:int,1;", "result:int,-8;",
         [&](FakeHost& h) {
             h.gps = fix;
             h.gps.simulating = true;
         }},
        {"location mode 1 without fix", "get_gps_location:int,1;", "result:int,-8;",
         [&](FakeHost& h) {
             h.gps = fix;
             h.gps.fixState = 3;
         }},
        {"location mode 0 without fix", "get_gps_location:int,0;",
         "result:int,0;float,21.01234;float,-52.23000;",
         [&](FakeHost& h) {
             h.gps = fix;
             h.gps.fixState = 0;
         }},
        {"favourite found", "get_fav_location:string,Home;",
         "result:int,0;float,21.01234;float,-52.23000;", nullptr},
        {"favourite missing", "get_fav_location:string,Nowhere;", "result:int,-9;", nullptr},
        {"longitude off the globe", "set_destination:float,180.5;float,52;", "result:int,-6;",
         nullptr},
        {"latitude not a number", "set_destination:float,21;float,nan;", "result:int,-6;", nullptr},
        // The controller takes no place within a millionth of 0, 0.
        {"destination at 0, 0", "set_destination:float,0;float,0;", "result:int,-6;", nullptr},
        {"destination within a millionth of 0, 0",
         "set_destination:float,0.0000009;float,-0.0000009;", "result:int,-6;", nullptr},
        {"added destination at 0, 0", "add_destination:float,0;float,0;", "result:int,-6;",
         [](FakeHost& h) { h.destination.x = h.destination.y = 1; }},
        {"list destination at 0, 0", "set_destination_list:float[],21,52,0,0;", "result:int,-6;",
         nullptr},
        {"infinite view", "set_view:float,inf;float,52;int,0;", "result:int,-6;", nullptr},
        {"huge favourite", "set_fav:string,X;float,1e30;float,52;int,1;", "result:int,-6;",
         nullptr},
        {"favourite named with spaces", "set_fav:string,   ;float,21;float,52;int,1;",
         "result:int,-6;", nullptr},
        {"favourite named with a tab", "set_fav:string,\t;float,21;float,52;int,1;",
         "result:int,-6;", nullptr},
        {"image off the globe", "draw_map_image:float,21;float,-91;int,500;int,0;",
         "result:int,-6;", nullptr},
        {"rectangle off the globe",
         "draw_map_image_rect:float,21;float,52;float,-inf;float,53;int,0;", "result:int,-6;",
         nullptr},
        {"list of one", "set_destination_list:float[],21;", "result:int,-6;", nullptr},
        {"list of 19", "set_destination_list:float[],1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1;",
         "result:int,-6;", nullptr},
        {"list point off the globe", "set_destination_list:float[],21,52,200,50;", "result:int,-6;",
         nullptr},
        {"release without block", "release_image_mem:;", "result:int,0;", nullptr},
        {"start without destination", "start_navigation:int,0;", "result:int,-9;",
         [](FakeHost& h) { h.destination = Location::MakePoint(true); }},
    };
    Client client(server_);
    ASSERT_TRUE(client.Connected());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host_.gps = {};
        if (c.setup) c.setup(host_);
        EXPECT_EQ(client.Ask(c.request), c.reply);
    }
    // None of the refused requests touched the route or the favourites.
    EXPECT_EQ(host_.calls, Calls{});
}

TEST_F(RemoteServerTest, NavigationStatesAreReportedInFourGroups) {
    Client client(server_);
    // State codes -1 to 12 and what the client is told.
    const int expected[] = {0, 0, 1, 2, 2, 2, 2, 1, 3, 3, 1, 2, 2, 0};
    for (int state = -1; state <= 12; ++state) {
        SCOPED_TRACE(state);
        host_.state = state;
        EXPECT_EQ(client.Ask("get_navigation_status:;"),
                  "result:int,0;int," + std::to_string(expected[state + 1]) + ";");
    }
}

TEST_F(RemoteServerTest, DestinationsBecomeExactMapPointsInMillionths) {
    struct Case {
        const char* label;
        std::string request;
        Calls calls;
    };
    // Degrees chosen to be exact in single precision; the last one shows
    // truncation toward zero (-1.5 millionths becomes -1).
    const Case cases[] = {
        {"set",
         RemoteRequestWriter("set_destination").Float(21.5f).Float(52.25f).Text(),
         {"clear 1", "destination 21500000,52250000 kind 4 exact"}},
        {"truncated toward zero",
         RemoteRequestWriter("set_destination").Float(-0.0000015f).Float(0.0000015f).Text(),
         {"clear 1", "destination -1,1 kind 4 exact"}},
        {"add keeps the old destination as via point",
         RemoteRequestWriter("add_destination").Float(19.75f).Float(50.125f).Text(),
         {"via -1,1", "destination 19750000,50125000 kind 4 exact"}},
        {"list of four",
         RemoteRequestWriter("set_destination_list")
             .FloatList({21.5f, 52.25f, 19.75f, 50.125f})
             .Text(),
         {"clear 1", "via 21500000,52250000", "destination 19750000,50125000 kind 4 exact"}},
        {"list of three",
         RemoteRequestWriter("set_destination_list").FloatList({21.5f, 52.25f, 19.75f}).Text(),
         {"clear 1", "via 21500000,52250000", "destination 52250000,19750000 kind 4 exact"}},
        {"list of two",
         RemoteRequestWriter("set_destination_list").FloatList({21.5f, 52.25f}).Text(),
         {"clear 1", "destination 21500000,52250000 kind 4 exact"}},
        {"start simulated", "start_navigation:int,1;", {"calculate 1"}},
        {"start with GPS", "start_navigation:int,0;", {"calculate 0"}},
    };
    // Every change of the route points, and the start, is shown at once by
    // the displays (an open route list among them).
    FakeDisplay routeList("route", displayCalls_);
    server_.AddListener(&routeList);
    Client client(server_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host_.calls.clear();
        displayCalls_.clear();
        EXPECT_EQ(client.Ask(c.request), "result:int,0;");
        EXPECT_EQ(host_.calls, c.calls);
        EXPECT_EQ(displayCalls_, Calls{"route refresh"});
    }
    // A refused change changes nothing, so nothing is refreshed.
    displayCalls_.clear();
    EXPECT_EQ(client.Ask("set_destination_list:float[],21.5;"), "result:int,-6;");
    EXPECT_EQ(displayCalls_, Calls{});
    // Eight via points and the destination are the most a list holds.
    std::vector<float> longest;
    for (int i = 0; i < 18; ++i) longest.push_back(float(i));
    host_.calls.clear();
    EXPECT_EQ(client.Ask(RemoteRequestWriter("set_destination_list").FloatList(longest).Text()),
              "result:int,0;");
    ASSERT_EQ(host_.calls.size(), 10u);
    EXPECT_EQ(host_.calls[8], "via 14000000,15000000");
    EXPECT_EQ(host_.calls[9], "destination 16000000,17000000 kind 4 exact");
}

TEST_F(RemoteServerTest, FavouriteChangesRefreshEveryDisplay) {
    FakeDisplay map("map", displayCalls_);
    server_.AddListener(&map);
    Client client(server_);
    EXPECT_EQ(client.Ask(RemoteRequestWriter("set_fav")
                             .String("Work, 2nd floor")
                             .Float(21.5f)
                             .Float(52.25f)
                             .Int(7)
                             .Text()),
              "result:int,0;");
    EXPECT_EQ(client.Ask("remove_fav:string,Home;"), "result:int,0;");
    EXPECT_EQ(client.Ask("remove_fav:string,Nowhere;"), "result:int,0;");
    EXPECT_EQ(host_.calls, (Calls{"add favourite Work, 2nd floor 21500000,52250000 icon 7",
                                  "remove favourite 4"}));
    EXPECT_EQ(displayCalls_, (Calls{"map refresh", "map refresh", "map refresh"}));
}

// A client finds its favourites again by name: a name it sets again is the
// same favourite moved, and a name that could not be found again (empty,
// or longer than the favourites file keeps) is refused before anything is
// stored.
TEST_F(RemoteServerTest, SetFavKeepsOneFavouriteOfANameAndRefusesNamesItCouldNotFind) {
    struct Case {
        const char* label;
        std::string request;
        int hostAnswer;
        std::string reply;
        Calls calls;
    };
    const auto setFav = [](const std::string& name) {
        return RemoteRequestWriter("set_fav").String(name).Float(7.5f).Float(43.75f).Int(2).Text();
    };
    const std::string longest(32, 'n');
    const Case cases[] = {
        {"a new name is added",
         setFav("Work"),
         1,
         "result:int,0;",
         {"add favourite Work 7500000,43750000 icon 2"}},
        {"a known name is set anew",
         setFav("Home"),
         1,
         "result:int,0;",
         {"replace favourite 4 with Home 7500000,43750000 icon 2"}},
        {"the longest name the file keeps",
         setFav(longest),
         1,
         "result:int,0;",
         {"add favourite " + longest + " 7500000,43750000 icon 2"}},
        {"a full list or a failed write",
         setFav("Work"),
         0,
         "result:int,-9;",
         {"add favourite Work 7500000,43750000 icon 2"}},
        {"a failed write of a known name",
         setFav("Home"),
         0,
         "result:int,-9;",
         {"replace favourite 4 with Home 7500000,43750000 icon 2"}},
        {"an empty name", setFav(""), 1, "result:int,-6;", {}},
        {"a name longer than the file keeps", setFav(longest + "n"), 1, "result:int,-6;", {}},
        {"a name with a zero byte", setFav(std::string("Ho\0me", 5)), 1, "result:int,-6;", {}},
    };
    FakeDisplay map("map", displayCalls_);
    server_.AddListener(&map);
    Client client(server_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host_.calls.clear();
        displayCalls_.clear();
        host_.favouriteAnswer = c.hostAnswer;
        EXPECT_EQ(client.Ask(c.request), c.reply);
        EXPECT_EQ(host_.calls, c.calls);
        // Only an attempt to store is shown again.
        EXPECT_EQ(displayCalls_, c.calls.empty() ? Calls{} : Calls{"map refresh"});
    }
}

TEST_F(RemoteServerTest, SetViewMovesEveryDisplayOnceAndKeepsTheScaleForZero) {
    FakeDisplay map("map", displayCalls_);
    FakeDisplay route("route", displayCalls_);
    server_.AddListener(&map);
    server_.AddListener(&route);
    server_.AddListener(&map);
    Client client(server_);
    EXPECT_EQ(client.Ask("set_view:float,21.5;float,52.25;int,500;"), "result:int,0;");
    EXPECT_EQ(displayCalls_,
              (Calls{"map centre 21500000,52250000", "route centre 21500000,52250000",
                     "map scale 500", "route scale 500", "map refresh", "route refresh"}));

    displayCalls_.clear();
    server_.RemoveListener(&map);
    EXPECT_EQ(client.Ask("set_view:float,-21.5;float,-52.25;int,0;"), "result:int,0;");
    EXPECT_EQ(displayCalls_, (Calls{"route centre -21500000,-52250000", "route refresh"}));
}

TEST_F(RemoteServerTest, DrawingRendersTheAskedViewIntoTheBlockAndRestoresTheOldOne) {
    FakeDisplay map("map", displayCalls_);
    FakeDisplay route("route", displayCalls_);
    FakeDisplay third("third", displayCalls_);
    map.draws = false;
    route.draws = true;
    third.draws = true;
    route.x_ = 5;
    route.y_ = 6;
    route.scale_ = 7;
    route.rotation_ = 8;
    server_.AddListener(&map);
    server_.AddListener(&route);
    server_.AddListener(&third);
    Client client(server_);

    EXPECT_EQ(client.Ask("draw_map_image:float,21.5;float,52.25;int,500;int,90;"),
              "result:int,0;int,6;int,4;string," + BlockName() + ";");
    // The last display's view is the one remembered and put back everywhere;
    // the first display that draws is the last one asked.
    EXPECT_EQ(displayCalls_, (Calls{"map centre 21500000,52250000",
                                    "route centre 21500000,52250000",
                                    "third centre 21500000,52250000",
                                    "map scale 500",
                                    "map rotation 90",
                                    "route scale 500",
                                    "route rotation 90",
                                    "third scale 500",
                                    "third rotation 90",
                                    "map render",
                                    "route render",
                                    "map centre 1,2",
                                    "route centre 1,2",
                                    "third centre 1,2",
                                    "map scale 3",
                                    "map rotation 4",
                                    "route scale 3",
                                    "route rotation 4",
                                    "third scale 3",
                                    "third rotation 4",
                                    "map refresh",
                                    "route refresh",
                                    "third refresh"}));
    EXPECT_EQ(route.renderedView, "21500000,52250000 scale 500 rotation 90");
    EXPECT_TRUE(server_.IsImageOpen());

    // The client reads blue, green, red and the fourth byte per pixel.
    platform::SharedMemory block;
    ASSERT_TRUE(block.Open(BlockName(), 6 * 4 * 4));
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* p = block.Data() + 4 * i;
        EXPECT_EQ(p[0], uint8_t(3 * i));
        EXPECT_EQ(p[1], uint8_t(2 * i));
        EXPECT_EQ(p[2], uint8_t(i));
        EXPECT_EQ(p[3], 255);
    }
    block.Close();

    // A second drawing replaces the block; release closes it and its name.
    EXPECT_EQ(client.Ask("draw_map_image:float,21.5;float,52.25;int,500;int,0;"),
              "result:int,0;int,6;int,4;string," + BlockName() + ";");
    EXPECT_EQ(client.Ask("release_image_mem:;"), "result:int,0;");
    EXPECT_FALSE(server_.IsImageOpen());
    EXPECT_FALSE(block.Open(BlockName(), 4));
}

TEST_F(RemoteServerTest, TheRectangleFormFitsTheBoundsAndPutsThePerspectiveBack) {
    FakeDisplay map("map", displayCalls_);
    map.draws = true;
    server_.AddListener(&map);
    Client client(server_);
    EXPECT_EQ(client.Ask("draw_map_image_rect:float,21;float,52;float,21.5;float,52.25;int,0;"),
              "result:int,0;int,6;int,4;string," + BlockName() + ";");
    EXPECT_EQ(displayCalls_, (Calls{"map fit 21.000000 52.000000 21.500000 52.250000",
                                    "map rotation 0", "map render", "map centre 1,2", "map scale 3",
                                    "map rotation 4", "map 3d on", "map refresh"}));
}

TEST_F(RemoteServerTest, ABlockNameHeldElsewhereFailsTheDrawingWithoutHarm) {
    platform::SharedMemory squatter;
    ASSERT_TRUE(squatter.Create(BlockName(), 16));
    FakeDisplay map("map", displayCalls_);
    map.draws = true;
    server_.AddListener(&map);
    Client client(server_);
    EXPECT_EQ(client.Ask("draw_map_image:float,21;float,52;int,500;int,0;"), "result:int,-9;");
    EXPECT_FALSE(server_.IsImageOpen());
    // The view is put back all the same, and the other block is untouched.
    EXPECT_EQ(map.x_, 1);
    EXPECT_EQ(map.scale_, 3);
    EXPECT_EQ(squatter.Data()[0], 0);
    squatter.Close();
    EXPECT_EQ(client.Ask("draw_map_image:float,21;float,52;int,500;int,0;"),
              "result:int,0;int,6;int,4;string," + BlockName() + ";");
}

TEST_F(RemoteServerTest, WithoutDisplaysTheImageIsBlankAndWithoutAScreenThereIsNone) {
    Client client(server_);
    EXPECT_EQ(client.Ask("draw_map_image:float,21;float,52;int,500;int,0;"),
              "result:int,0;int,6;int,4;string," + BlockName() + ";");
    platform::SharedMemory block;
    ASSERT_TRUE(block.Open(BlockName(), 6 * 4 * 4));
    EXPECT_EQ(std::vector<uint8_t>(block.Data(), block.Data() + 96), std::vector<uint8_t>(96, 0));
    block.Close();

    host_.width = 0;
    EXPECT_EQ(client.Ask("draw_map_image:float,21;float,52;int,500;int,0;"), "result:int,-9;");
    EXPECT_FALSE(server_.IsImageOpen());
}

TEST_F(RemoteServerTest, CloseRequestsEndTheirConnectionWithoutAReply) {
    FakeDisplay map("map", displayCalls_);
    FakeDisplay route("route", displayCalls_);
    server_.AddListener(&map);
    server_.AddListener(&route);
    Client first(server_);
    Client second(server_);
    EXPECT_EQ(first.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
    EXPECT_EQ(second.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
    EXPECT_EQ(server_.ConnectionCount(), 2u);

    EXPECT_EQ(first.Ask("close:;"), "closed");
    EXPECT_EQ(server_.ConnectionCount(), 1u);
    EXPECT_EQ(displayCalls_, Calls{});
    // Closing a dialog unregisters its display on the spot; the others are
    // still told, and one that left is not.
    FakeDisplay gone("gone", displayCalls_);
    server_.AddListener(&gone);
    map.onClose = [&] {
        server_.RemoveListener(&map);
        server_.RemoveListener(&gone);
    };
    EXPECT_EQ(second.Ask("close_app:;"), "closed");
    EXPECT_EQ(server_.ConnectionCount(), 0u);
    EXPECT_EQ(displayCalls_, (Calls{"map close application", "route close application"}));
    EXPECT_EQ(server_.Displays(), std::vector<MapDisplayApi*>{&route});

    // The flag belongs to one request: the next one clears it.
    server_.Dispatch(RemoteMessage("close:;"));
    EXPECT_TRUE(server_.CloseRequested());
    server_.Dispatch(RemoteMessage("close:int,1;"));
    EXPECT_FALSE(server_.CloseRequested());
    EXPECT_EQ(server_.Reply(), "result:int,-6;");
}

TEST_F(RemoteServerTest, SeveralClientsAreServedSideBySide) {
    Client a(server_), b(server_), c(server_);
    // All three send before the server steps; each gets its own answer.
    a.Send("get_remote_version:;");
    b.Send("foo:;");
    c.Send("get_destination_maxcount:;");
    EXPECT_EQ(c.Receive(), "result:int,0;int,8;");
    EXPECT_EQ(a.Receive(), "result:int,0;string,1.0.0;");
    EXPECT_EQ(b.Receive(), "result:int,-5;");
    EXPECT_EQ(server_.ConnectionCount(), 3u);

    // Two requests sent at once are one text: the first colon names it.
    EXPECT_EQ(a.Ask("get_remote_version:;get_remote_version:;"), "result:int,-6;");

    // A client that leaves without "close" is let go; the others stay.
    {
        Client gone(server_);
        EXPECT_EQ(gone.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
        EXPECT_EQ(server_.ConnectionCount(), 4u);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server_.ConnectionCount() != 3 && std::chrono::steady_clock::now() < deadline) {
        server_.Poll();
    }
    EXPECT_EQ(server_.ConnectionCount(), 3u);
    EXPECT_EQ(b.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
}

TEST_F(RemoteServerTest, AnOverlongRequestIsRefusedAndItsConnectionClosed) {
    Client flood(server_), calm(server_);
    const std::string huge = "set_fav:string," + std::string(RemoteServer::kMaxRequestBytes, 'x');
    flood.Send(huge);
    EXPECT_EQ(flood.Receive(), "result:int,-6;");
    EXPECT_EQ(flood.Receive(), "closed");
    EXPECT_EQ(host_.calls, Calls{});
    EXPECT_EQ(calm.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
}

// A client that sends 10 MB at once (blocking, as a plain client does)
// reads the refusal, then the end of the connection, not a reset; its rest
// is dropped and nothing of it reaches the program.
TEST_F(RemoteServerTest, AnOverlongRequestIsRefusedAndTheClientReadsWhy) {
    const int flood = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(flood, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server_.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(flood, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    Client calm(server_);
    std::atomic<bool> done{false};
    std::string reply, end;
    std::thread client([&] {
        const std::string huge = "set_fav:string," + std::string(10 << 20, 'x');
        size_t sent = 0;
        while (sent < huge.size()) {
            const ssize_t n = send(flood, huge.data() + sent, huge.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        // What comes back, to the end of the connection (or a reset).
        std::string got;
        char buffer[4096];
        for (pollfd p{flood, POLLIN, 0}; poll(&p, 1, 10000) == 1;) {
            const ssize_t n = recv(flood, buffer, sizeof buffer, 0);
            if (n <= 0) {
                end = n == 0 ? "closed" : "reset";
                break;
            }
            got.append(buffer, size_t(n));
        }
        reply = sent == huge.size() ? got : "sent only " + std::to_string(sent);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        server_.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) shutdown(flood, SHUT_RDWR);
    client.join();
    close(flood);
    // What had arrived by a step is one request: parts read before the rest
    // came are refused on their own (-6, or -5 for one without a name);
    // the last answer is the refusal of the overlong rest.
    EXPECT_TRUE(reply.ends_with("result:int,-6;")) << reply;
    EXPECT_EQ(reply.find("result:int,0;"), std::string::npos) << reply;
    EXPECT_EQ(end, "closed");
    EXPECT_EQ(host_.calls, Calls{});
    EXPECT_EQ(calm.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
}

TEST_F(RemoteServerTest, AStepInsideARequestServesNobodyAndTheOuterReplyStands) {
    // A refused via point opens a message box, whose loop steps the server
    // again in the middle of the request. Meanwhile the same client asks to
    // close (were that served inside, the outer step would answer on a
    // connection already gone) and another client waits.
    Client outer(server_), other(server_);
    EXPECT_EQ(other.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
    other.Send("close:;");
    int nested = 0;
    host_.onAddViaPoint = [&] {
        if (nested++ == 0) outer.Send("close:;");
        EXPECT_TRUE(server_.IsBusy());
        server_.Poll();
    };
    outer.Send("set_destination_list:float[],21,52,19,50,18,49;");
    EXPECT_EQ(outer.Receive(), "result:int,0;");
    EXPECT_EQ(nested, 2);
    EXPECT_FALSE(server_.IsBusy());
    // The other client's close waited for the outer step and was served by
    // it; the outer client's close waits for the next step.
    EXPECT_EQ(server_.ConnectionCount(), 1u);
    host_.onAddViaPoint = nullptr;
    EXPECT_EQ(outer.Receive(), "closed");
    EXPECT_EQ(other.Receive(), "closed");
    EXPECT_EQ(server_.ConnectionCount(), 0u);
}

// The limits over a clock moved by hand: beyond the most connections a
// newcomer waits in the backlog while the others work, and takes the place
// of one that has been quiet for the crowded time-out with nothing unread;
// a quiet one is closed after the idle time-out, and every pending
// connection is taken in one step.
TEST_F(RemoteServerTest, ConnectionsAreBoundedWithoutCuttingAClientAtWork) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    server_.SetLimits({3, 60000, false, 2000});
    Client a(server_), b(server_), c(server_);
    for (Client* client : {&a, &b, &c, &a}) {
        clock.Advance(500);
        EXPECT_EQ(client->Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
    }
    // b spoke 1 s ago, c has a request waiting: the fourth client waits.
    Client d(server_);
    d.Send("get_destination_maxcount:;");
    c.Send("get_remote_version:;");
    EXPECT_EQ(d.Receive(), "no answer");
    EXPECT_EQ(c.Receive(), "result:int,0;string,1.0.0;");
    EXPECT_EQ(b.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
    EXPECT_EQ(server_.ConnectionCount(), 3u);
    // Two seconds later all three have been quiet that long, but c's next
    // request waits: a, accepted first, gives d its place, and d's waiting
    // request is answered.
    clock.Advance(2000);
    EXPECT_EQ(c.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
    EXPECT_EQ(d.Receive(), "result:int,0;int,8;");
    EXPECT_EQ(a.Receive(), "closed");
    EXPECT_EQ(server_.ConnectionCount(), 3u);

    // One second short of the time-out nobody goes; at it, the quiet ones do.
    for (Client* client : {&b, &c, &d})
        EXPECT_EQ(client->Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
    const uint32_t now = clock.TickMs();
    clock.SetTick(now + 59000);
    EXPECT_EQ(d.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
    EXPECT_EQ(server_.ConnectionCount(), 3u);
    clock.SetTick(now + 60000);
    EXPECT_EQ(b.Receive(), "closed");
    EXPECT_EQ(c.Receive(), "closed");
    EXPECT_EQ(server_.ConnectionCount(), 1u);
    EXPECT_EQ(d.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");

    // A burst of connections is taken in one step as far as there is room;
    // the rest wait until the others have been quiet long enough.
    server_.SetLimits({64, 0, false, 2000});
    std::vector<std::unique_ptr<platform::Socket>> burst;
    for (int i = 0; i < 100; ++i) burst.push_back(platform::ConnectLoopback(server_.Port()));
    server_.Poll();
    EXPECT_EQ(server_.ConnectionCount(), 64u);
    burst[99]->Send("get_remote_version:;");
    server_.Poll();
    EXPECT_FALSE(burst[99]->WaitReadable(50));
    clock.Advance(2000);
    server_.Poll();
    ASSERT_TRUE(burst[99]->WaitReadable(2000));
    EXPECT_EQ(burst[99]->ReceiveAvailable(1 << 16).bytes, "result:int,0;string,1.0.0;");
    EXPECT_EQ(server_.ConnectionCount(), 64u);
    EXPECT_EQ(d.Receive(), "closed");
}

// In the background the main loop slows down unless the server is serving:
// a client connected, or a request answered a moment ago.
TEST_F(RemoteServerTest, TheServerIsServingWhileAClientIsConnectedOrJustAsked) {
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    EXPECT_FALSE(server_.IsServing());
    {
        Client client(server_);
        EXPECT_EQ(client.Ask("get_remote_version:;"), "result:int,0;string,1.0.0;");
        clock.Advance(RemoteServer::kServingMs * 10);
        EXPECT_TRUE(server_.IsServing()) << "connected";
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server_.ConnectionCount() != 0 && std::chrono::steady_clock::now() < deadline) {
        server_.Poll();
    }
    EXPECT_FALSE(server_.IsServing());
    Client again(server_);
    EXPECT_EQ(again.Ask("close:;"), "closed");
    EXPECT_TRUE(server_.IsServing()) << "asked a moment ago";
    clock.Advance(RemoteServer::kServingMs);
    EXPECT_FALSE(server_.IsServing());
}

// The program's block names: one per instance and start, so two programs
// draw side by side and a block somebody holds under the old fixed name
// fails nobody.
TEST(RemoteServerImageTest, EachProgramInstanceDrawsIntoABlockOfItsOwn) {
    platform::SharedMemory squatter;
    const bool squatting = squatter.Create(RemoteServer::kImageBlockName, 16);
    FakeHost host;
    const std::string instance = "remote-test." + std::to_string(getpid());
    RemoteServer one(host, RemoteServer::InstanceImageBlockName(instance));
    RemoteServer two(host, RemoteServer::InstanceImageBlockName(instance));
    ASSERT_TRUE(one.Start(0));
    ASSERT_TRUE(two.Start(0));
    const std::string prefix = std::string(RemoteServer::kImageBlockName) + "." + instance + ".";
    for (RemoteServer* server : {&one, &two}) {
        EXPECT_EQ(server->ImageBlockName().rfind(prefix, 0), 0u) << server->ImageBlockName();
        EXPECT_EQ(server->ImageBlockName().size(), prefix.size() + 16);
    }
    EXPECT_NE(one.ImageBlockName(), two.ImageBlockName());
    // An instance name with a slash still names a block in the one folder.
    EXPECT_EQ(RemoteServer::InstanceImageBlockName("a/b").rfind("MapViewImage.a_b.", 0), 0u);
    Client first(one), second(two);
    const std::string drawing = "draw_map_image:float,21;float,52;int,500;int,0;";
    EXPECT_EQ(first.Ask(drawing), "result:int,0;int,6;int,4;string," + one.ImageBlockName() + ";");
    EXPECT_EQ(second.Ask(drawing), "result:int,0;int,6;int,4;string," + two.ImageBlockName() + ";");
    EXPECT_TRUE(one.IsImageOpen());
    EXPECT_TRUE(two.IsImageOpen());
    platform::SharedMemory block;
    EXPECT_TRUE(block.Open(two.ImageBlockName(), 6 * 4 * 4));
    if (squatting) squatter.Close();
}

// What a client running as user `uid` got for a version request: "reply",
// "closed", or why it could not ask. The client is a forked child (only
// async-signal-safe calls there); the parent steps the server meanwhile.
std::string AskAsUser(RemoteServer& server, uid_t uid) {
    const uint16_t port = server.Port();
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(uid) != 0 || setuid(uid) != 0) _exit(10);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(11);
        const char request[] = "get_remote_version:;";
        if (send(fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0) _exit(0);  // closed already
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) _exit(12);
        char reply[64];
        const ssize_t got = recv(fd, reply, sizeof reply, 0);
        _exit(got > 0 ? 1 : 0);
    }
    if (pid < 0) return "no child";
    int status = 0;
    for (int step = 0; step < 10000 && waitpid(pid, &status, WNOHANG) == 0; ++step) {
        server.Poll();
        usleep(1000);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return "stuck";
    }
    if (!WIFEXITED(status)) return "died";
    switch (WEXITSTATUS(status)) {
        case 0:
            return "closed";
        case 1:
            return "reply";
        case 10:
            return "no user change";
        default:
            return "no connection";
    }
}

TEST_F(RemoteServerTest, PeersOfAnotherUserAreRefusedUnlessAllowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    constexpr uid_t kNobody = 65534;
    LogCapture log("REMOTE");
    EXPECT_EQ(AskAsUser(server_, kNobody), "closed");
    EXPECT_EQ(server_.RefusedPeers(), 1u);
    EXPECT_EQ(server_.ConnectionCount(), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("peer of another user was refused"), std::string::npos);
    // The program's own user (the test runs as root) is served; so is
    // everyone once others are allowed.
    EXPECT_EQ(AskAsUser(server_, 0), "reply");
    server_.SetLimits({32, 0, true});
    EXPECT_EQ(AskAsUser(server_, kNobody), "reply");
    EXPECT_EQ(server_.RefusedPeers(), 1u);
}

TEST(RemoteServerStartTest, APortInUseLeavesTheServerQuietAndSaysWhy) {
    FakeHost host;
    RemoteServer first(host, BlockName());
    ASSERT_TRUE(first.Start(0));
    EXPECT_TRUE(first.Start(0));  // already listening: the same port
    LogCapture log("REMOTE");
    RemoteServer second(host, BlockName());
    EXPECT_FALSE(second.Start(first.Port()));
    EXPECT_EQ(second.Port(), 0);
    second.Poll();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("INVALID_SOCKET: cannot listen on port " +
                                  std::to_string(first.Port())),
              std::string::npos);
}

TEST(RemoteServerStartTest, LimitsComeFromTheEnvironmentWhereValid) {
    struct Case {
        const char* clients;
        const char* idle;
        const char* anyUser;
        size_t maxConnections;
        uint32_t idleTimeoutMs;
        bool any;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 32, 600000, false},
        {"5", "30", "1", 5, 30000, true},
        {"1024", "0", "0", 1024, 0, false},
        {"0", "-1", "yes", 32, 600000, false},
        {"1025", "86401", "2", 32, 600000, false},
        {"7x", "", "", 32, 600000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clients ? c.clients : "unset");
        ScopedEnv clients("TROVIKA_REMOTE_MAX_CLIENTS", c.clients);
        ScopedEnv idle("TROVIKA_REMOTE_IDLE_S", c.idle);
        ScopedEnv any("TROVIKA_REMOTE_ANY_USER", c.anyUser);
        const RemoteServer::Limits limits = ConfiguredRemoteLimits();
        EXPECT_EQ(limits.maxConnections, c.maxConnections);
        EXPECT_EQ(limits.idleTimeoutMs, c.idleTimeoutMs);
        EXPECT_EQ(limits.anyUser, c.any);
    }
}

TEST(RemoteServerStartTest, ThePortComesFromTheEnvironmentWhenItHoldsOne) {
    struct Case {
        const char* value;
        uint16_t port;
    };
    const Case cases[] = {{nullptr, 666},   {"", 666},      {"7666", 7666}, {"0", 0},
                          {"65535", 65535}, {"65536", 666}, {"-1", 666},    {"12ab", 666}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        ScopedEnv env("TROVIKA_REMOTE_PORT", c.value);
        EXPECT_EQ(ConfiguredRemotePort(), c.port);
    }
}

}  // namespace
