// The remote-control server as the program's own start-up sets it up on the
// demo device (the Monaco map set compiled from the extract when it is
// there): a client on a thread of its own talks to it over TCP on
// 127.0.0.1 while the program's main loop runs here. Route points a client
// changes show in the open route menu at once; a client's start of the
// guidance is answered and followed while the box about the missing
// receiver waits for the person; in the background the loop serves a
// client without its half-second sleep, and takes a new one as it arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "base/TimerQueue.h"
#include "dialogs/FavMainDlg.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/RouteMainDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/SubDialogFactory.h"
#include "navigation/NavigationController.h"
#include "platform/net.h"
#include "platform/shm.h"
#include "platform/window.h"
#include "remote/RemoteServer.h"
#include "support/MonacoPlaces.h"
#include "support/ScopedEnv.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"
#include "ui/MessageDlg.h"
#include "ui/PlaceRows.h"
#include "ui/RouteListBox.h"

namespace {

using namespace dialog_script;
using Clock = std::chrono::steady_clock;

// A client that asks its requests one after another on a thread of its
// own, each reply awaited up to 10 s. A request with an awaited reply is
// asked again (at most 200 times, 50 ms apart) until that reply comes; its
// last reply is kept.
class ClientThread {
public:
    struct Request {
        Request(const char* text) : text(text) {}
        Request(std::string text, std::string until)
            : text(std::move(text)), until(std::move(until)) {}
        std::string text;
        std::string until;
    };
    ClientThread(uint16_t port, std::vector<Request> requests)
        : thread_([this, port, requests = std::move(requests)] {
              auto socket = platform::ConnectLoopback(port);
              auto ask = [&](const std::string& request) -> std::string {
                  if (!socket || socket->Send(request) != long(request.size())) return "not sent";
                  if (!socket->WaitReadable(10000)) return "no answer";
                  return socket->ReceiveAvailable(1 << 16).bytes;
              };
              for (const Request& request : requests) {
                  std::string reply = ask(request.text);
                  for (int i = 0; !request.until.empty() && i < 200 && reply != request.until &&
                                  reply.rfind("result:", 0) == 0;
                       ++i) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                      reply = ask(request.text);
                  }
                  replies.push_back(reply);
                  if (reply.rfind("result:", 0) != 0) break;
              }
              done = true;
          }) {}
    ~ClientThread() { thread_.join(); }

    // Runs the program's main loop until the client is done (at most 30 s).
    void Serve() {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!done && Clock::now() < deadline) DemoDeviceRun::Pump(1);
    }

    std::atomic<bool> done{false};
    std::vector<std::string> replies;

private:
    std::thread thread_;
};

// Every text shown under e, one after another.
std::vector<std::string> ShownTexts(UiElement* e) {
    std::vector<std::string> texts;
    if (!e->IsVisible()) return texts;
    if (!e->Text().empty()) texts.push_back(e->Text());
    for (UiElement* child : e->Children()) {
        for (std::string& text : ShownTexts(child)) texts.push_back(std::move(text));
    }
    return texts;
}

bool Shows(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// A person who answers every box on top with its first button, once
// `willing` says so, and remembers what the boxes said.
class Person : public TimerClient {
public:
    explicit Person(std::function<bool()> willing) : willing_(std::move(willing)) {
        Application::Current()->timers->Start(this, 20);
    }
    ~Person() override { Application::Current()->timers->Stop(this); }
    void OnTimer() override {
        auto* box = dynamic_cast<MessageDlg*>(MainWindow::Main()->TopDialog());
        if (box == nullptr || !box->IsEnabled() || box->SwapAnimationKind() != 0 || !willing_())
            return;
        read.push_back(ShownText(box));
        box->SetEndCode(0);
        box->Close();
    }
    std::vector<std::string> read;

private:
    std::function<bool()> willing_;
};

uint16_t ServerPort(ScriptedProgram& program) {
    RemoteServer* server = program.GetRemoteServer();
    return server != nullptr ? server->Port() : 0;
}

class RemoteStartupTest : public DemoDeviceRun {
protected:
    ScopedEnv port_{"TROVIKA_REMOTE_PORT", "0"};
};

TEST_F(RemoteStartupTest, AChangedRouteListShowsInTheOpenRouteMenuAtOnce) {
    auto* program = new ScriptedProgram;
    std::vector<std::string> before, after, replies;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        ASSERT_NE(navigation, nullptr);
        ASSERT_EQ(navigation->SetStart(MapPointAt(kCasinoSquare)), 1);
        ASSERT_EQ(navigation->SetDestination(MapPointAt(kHarbourQuay)), 1);
        ASSERT_EQ(navigation->AddViaPoint(MapPointAt(7416000, 43731000)), 1);
        const uint16_t port = ServerPort(*program);
        ASSERT_NE(port, 0);
        Script script;
        script.Add(Is<RouteMainDlg>(), [&](Dialog* d) {
            RouteListBox* list = static_cast<RouteMainDlg*>(d)->List();
            before = ShownTexts(list);
            {
                // Two via points and the destination, none of them shown yet.
                ClientThread client(port, {"set_destination_list:float[],7.43,43.74,7.421,43.7345,"
                                           "7.4245,43.7285;"});
                client.Serve();
                replies = client.replies;
            }
            after = ShownTexts(list);
            KeepFrame(*d, "route-menu-remote-list");
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::RouteMain);
        EXPECT_EQ(script.Done(), 1u);
        EXPECT_EQ(navigation->ViaPointCount(), 2);
    };
    Run(program);
    EXPECT_EQ(replies, std::vector<std::string>{"result:int,0;"});
    EXPECT_TRUE(Shows(before, "7.416")) << ::testing::PrintToString(before);
    // The list shows what the controller holds: the old via point is gone,
    // the client's two and its destination are there.
    EXPECT_FALSE(Shows(after, "7.416")) << ::testing::PrintToString(after);
    for (const char* shown : {"7.43", "7.421", "7.4245"})
        EXPECT_TRUE(Shows(after, shown)) << shown << " in " << ::testing::PrintToString(after);
}

// The person opens the route menu before there is a destination, so OK is
// greyed; a client then sets the route. OK is enabled with the list, and a
// tap on it calculates the client's route to its destination.
TEST_F(RemoteStartupTest, AClientsRouteInTheOpenRouteMenuIsCalculatedByItsOk) {
    auto* program = new ScriptedProgram;
    bool okBefore = true, okAfter = false, routed = false;
    std::vector<std::string> replies;
    size_t steps = 0;
    int32_t viaPoints = -1, toX = 0, toY = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        ASSERT_NE(navigation, nullptr);
        ASSERT_TRUE(navigation->GetDestination().IsEmpty());
        ASSERT_EQ(navigation->SetStart(MapPointAt(kCasinoSquare)), 1);
        const uint16_t port = ServerPort(*program);
        ASSERT_NE(port, 0);
        Script script;
        script.Add(Is<RouteMainDlg>(), [&](Dialog* d) {
            auto* menu = static_cast<RouteMainDlg*>(d);
            okBefore = menu->OkButton()->IsEnabled();
            {
                ClientThread client(port, {"set_destination_list:float[],7.4245,43.7285,"
                                           "7.4165,43.7325;"});
                client.Serve();
                replies = client.replies;
            }
            okAfter = menu->OkButton()->IsEnabled();
            KeepFrame(*d, "route-menu-remote-ok");
            TapOn(menu->OkButton());
        });
        // Without a receiver in use the menu asks whether to simulate: no.
        script.Add(Is<MessageDlg>(),
                   [](Dialog* d) { TapOn(static_cast<MessageDlg*>(d)->Button2()); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::RouteMain);
        steps = script.Done();
        routed = RouteCalculated(*navigation);
        viaPoints = navigation->ViaPointCount();
        toX = navigation->GetDestination().x;
        toY = navigation->GetDestination().y;
    };
    Run(program);
    EXPECT_EQ(replies, std::vector<std::string>{"result:int,0;"});
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(okAfter) << "OK stayed greyed with the client's destination";
    EXPECT_EQ(steps, 2u) << "the tap on OK asked nothing";
    EXPECT_TRUE(routed);
    EXPECT_EQ(viaPoints, 1);
    EXPECT_EQ(toX, 7416500);
    EXPECT_EQ(toY, 43732500);
}

// The controller takes no route point at 0, 0: a client that sends one as
// its destination hears so, and the route it had stays, in the open route
// menu too.
TEST_F(RemoteStartupTest, ADestinationAtZeroZeroIsRefusedAndTheRouteStays) {
    auto* program = new ScriptedProgram;
    std::vector<std::string> before, after, replies;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        ASSERT_NE(navigation, nullptr);
        const uint16_t port = ServerPort(*program);
        ASSERT_NE(port, 0);
        {
            ClientThread client(port, {"set_destination:float,7.4245;float,43.7285;",
                                       "add_destination:float,7.4165;float,43.7325;"});
            client.Serve();
            replies = client.replies;
        }
        Script script;
        script.Add(Is<RouteMainDlg>(), [&](Dialog* d) {
            RouteListBox* list = static_cast<RouteMainDlg*>(d)->List();
            before = ShownTexts(list);
            {
                ClientThread client(
                    port, {"set_destination:float,0;float,0;", "add_destination:float,0;float,0;",
                           "set_destination_list:float[],7.43,43.74,0,0;"});
                client.Serve();
                replies.insert(replies.end(), client.replies.begin(), client.replies.end());
            }
            after = ShownTexts(list);
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::RouteMain);
        EXPECT_EQ(script.Done(), 1u);
        EXPECT_EQ(navigation->ViaPointCount(), 1);
        EXPECT_EQ(navigation->GetDestination().x, 7416500);
        EXPECT_EQ(navigation->GetDestination().y, 43732500);
    };
    Run(program);
    EXPECT_EQ(replies, (std::vector<std::string>{"result:int,0;", "result:int,0;", "result:int,-6;",
                                                 "result:int,-6;", "result:int,-6;"}));
    EXPECT_TRUE(Shows(before, "7.4245")) << ::testing::PrintToString(before);
    EXPECT_EQ(after, before);
}

// The map image of an area that a client asks for, as the program hands it
// over: the block's bytes, empty when the request failed.
std::vector<uint8_t> MapImage(ScriptedProgram& program, const std::string& request,
                              std::string& reply) {
    ClientThread client(ServerPort(program), {request.c_str()});
    client.Serve();
    reply = client.replies.empty() ? "" : client.replies[0];
    const size_t bytes = size_t(MainWindow::Main()->Width()) * MainWindow::Main()->Height() * 4;
    platform::SharedMemory block;
    if (!block.Open(program.GetRemoteServer()->ImageBlockName(), bytes)) return {};
    return std::vector<uint8_t>(block.Data(), block.Data() + bytes);
}

// The image block's bytes (blue, green, red and a fourth) as a picture in
// build/app-shots for a person to look at.
void KeepImageBlock(const std::vector<uint8_t>& block, int32_t width, int32_t height,
                    const std::string& name) {
    Bitmap picture(width, height);
    if (picture.Pixels() == nullptr || block.size() < size_t(width) * size_t(height) * 4) return;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        picture.Pixels()[i] = 0xFF000000u | uint32_t{block[4 * i]} << 16 |
                              uint32_t{block[4 * i + 1]} << 8 | block[4 * i + 2];
    }
    DemoDeviceRun::KeepPicture(picture, name);
}

// In a simulated drive the guidance bar takes the foot of the screen and the
// map the rest. A map image a client asks for is the whole screen's size all
// the same: the map fills it to the last row, and an area asked for is the
// area shown before the drive (west of the Casino, away from the route),
// whichever two opposite corners name it.
TEST_F(RemoteStartupTest, AMapImageDuringGuidanceIsTheAskedAreaToItsLastRow) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv size("TROVIKA_SCREEN", "640x480");
    auto* program = new ScriptedProgram;
    int viewHeight = 0, screenHeight = 0, blankRows = -1;
    size_t alike = 0, pixels = 0;
    bool swappedAlike = false;
    std::vector<std::string> replies(3);
    program->onMapScreen = [&](MainViewDlg& main) {
        ASSERT_NE(ServerPort(*program), 0);
        const std::string area =
            "draw_map_image_rect:float,7.400;float,43.735;float,7.415;float,43.745;int,0;";
        const std::vector<uint8_t> before = MapImage(*program, area, replies[0]);
        // The same corners the other way round name the same area.
        swappedAlike = MapImage(*program,
                                "draw_map_image_rect:float,7.415;float,43.745;float,7.400;"
                                "float,43.735;int,0;",
                                replies[2]) == before;
        ASSERT_TRUE(CasinoToHarbour(program->GetNavigation(), true));
        ASSERT_TRUE(PumpProgramUntil([&] { return main.LayoutMode() == 1; }, 30));
        viewHeight = main.GetMapView()->Height();
        screenHeight = main.Height();
        const std::vector<uint8_t> during = MapImage(*program, area, replies[1]);
        ASSERT_EQ(before.size(), during.size());
        KeepImageBlock(during, main.Width(), main.Height(), "remote-map-image-in-guidance");
        const size_t width = size_t(main.Width()) * 4;
        blankRows = 0;
        for (size_t row = 0; row < during.size(); row += width) {
            if (std::all_of(during.begin() + std::ptrdiff_t(row),
                            during.begin() + std::ptrdiff_t(row + width),
                            [](uint8_t b) { return b == 0; })) {
                ++blankRows;
            }
        }
        for (size_t i = 0; i < during.size(); i += 4, ++pixels)
            if (std::equal(&before[i], &before[i + 3], &during[i])) ++alike;
        Pump(5);
        KeepFrame(main, "guidance-after-remote-image");
    };
    Run(program);
    ASSERT_GT(viewHeight, 0);
    EXPECT_LT(viewHeight, screenHeight) << "the guidance bar takes the foot of the screen";
    for (const std::string& reply : replies)
        EXPECT_EQ(reply.rfind("result:int,0;int,640;int,480;string,", 0), 0u) << reply;
    EXPECT_EQ(blankRows, 0);
    EXPECT_TRUE(swappedAlike);
    EXPECT_GT(alike, pixels * 9 / 10) << alike << " of " << pixels << " pixels alike";
}

// The demo device has no receiver while GPS use is on: guidance from the
// receiver's position that a client starts reports guidance at once, and
// the box that tells the person about the receiver waits on top without
// holding the client, nor the next route the client starts.
TEST_F(RemoteStartupTest, AClientsStartOfGuidanceIsAnsweredWhileTheBoxWaitsForThePerson) {
    auto* program = new ScriptedProgram;
    std::vector<std::string> replies, boxes;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        ASSERT_NE(navigation, nullptr);
        const uint16_t port = ServerPort(*program);
        ASSERT_NE(port, 0);
        // The person answers the boxes only once the client is done.
        std::unique_ptr<ClientThread> client;
        Person person([&] { return client && client->done.load(); });
        // Twice: the first box still waits when the second start comes.
        const std::string guided = "result:int,0;int,3;";
        client =
            std::make_unique<ClientThread>(port, std::vector<ClientThread::Request>{
                                                     "set_destination:float,7.4245;float,43.7285;",
                                                     "start_navigation:int,0;",
                                                     {"get_navigation_status:;", guided},
                                                     "set_destination:float,7.4165;float,43.7325;",
                                                     "start_navigation:int,0;",
                                                     {"get_navigation_status:;", guided},
                                                 });
        client->Serve();
        Pump(50);
        replies = client->replies;
        client.reset();
        boxes = person.read;
    };
    // A receiver chosen in the settings but not plugged in.
    Run(program, "[Gps]\r\nGpsPort=COM2:\r\nGpsPortSpeed=4800\r\nGpsUsed=1\r\n");
    const std::vector<std::string> expected = {"result:int,0;",       "result:int,0;",
                                               "result:int,0;int,3;", "result:int,0;",
                                               "result:int,0;",       "result:int,0;int,3;"};
    EXPECT_EQ(replies, expected);
    // The person still learns that the receiver is missing.
    EXPECT_TRUE(Shows(boxes, "GPS")) << ::testing::PrintToString(boxes);
}

// A client that starts the guidance before it set any destination hears
// that nothing started, and the person still sees the map screen, no route
// being calculated and no box.
TEST_F(RemoteStartupTest, AStartWithoutADestinationIsRefusedAndNothingStarts) {
    auto* program = new ScriptedProgram;
    std::vector<std::string> replies;
    Dialog* top = nullptr;
    MainViewDlg* mapScreen = nullptr;
    int32_t state = -1;
    program->onMapScreen = [&](MainViewDlg& main) {
        mapScreen = &main;
        NavigationController* navigation = program->GetNavigation();
        ASSERT_NE(navigation, nullptr);
        ASSERT_TRUE(navigation->GetDestination().IsEmpty());
        const uint16_t port = ServerPort(*program);
        ASSERT_NE(port, 0);
        ClientThread client(port, {"start_navigation:int,1;", "start_navigation:int,0;",
                                   "get_navigation_status:;"});
        client.Serve();
        replies = client.replies;
        Pump(5);
        top = MainWindow::Main()->TopDialog();
        state = navigation->State();
    };
    Run(program);
    EXPECT_EQ(replies, (std::vector<std::string>{"result:int,-9;", "result:int,-9;",
                                                 "result:int,0;int,0;"}));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(top, mapScreen) << "a box or another dialog opened";
}

// The rows of the favourites list as a person reads them: number and name.
std::vector<std::string> FavouriteRows(Dialog* d) {
    std::vector<std::string> rows;
    for (ListRow* row : static_cast<FavMainDlg*>(d)->List()->Rows()) {
        auto* favourite = static_cast<FavouriteRow*>(row);
        rows.push_back(favourite->LabelText()->Text() + " " + favourite->Name()->Text());
    }
    return rows;
}

// A client sets its "Home" twice while the person has the favourites open:
// the list shows one Home, which the client reads back where it last put
// it; a favourite without a name, or named with only spaces, is refused and
// never listed; the client's removal empties the list again.
TEST_F(RemoteStartupTest, AFavouriteSetTwiceIsOneRowOfTheOpenFavouritesList) {
    auto* program = new ScriptedProgram;
    std::vector<std::string> before, set, removed, replies;
    size_t stepsDone = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        const uint16_t port = ServerPort(*program);
        ASSERT_NE(port, 0);
        const auto ask = [&](std::vector<ClientThread::Request> requests) {
            ClientThread client(port, std::move(requests));
            client.Serve();
            replies.insert(replies.end(), client.replies.begin(), client.replies.end());
        };
        Script script;
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(Shown(d, "Favorites")); });
        script.Add(Is<FavMainDlg>(), [&](Dialog* d) {
            before = FavouriteRows(d);
            ask({"set_fav:string,Home;float,7.4245;float,43.7285;int,1;",
                 "set_fav:string,Home;float,7.4165;float,43.7325;int,2;",
                 "set_fav:string,;float,7.42;float,43.73;int,1;",
                 "set_fav:string,   ;float,7.42;float,43.73;int,1;",
                 "get_fav_location:string,Home;"});
            set = FavouriteRows(d);
            KeepFrame(*d, "favourites-remote-home");
            ask({"remove_fav:string,Home;", "get_fav_location:string,Home;"});
            removed = FavouriteRows(d);
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<GoToDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
        stepsDone = script.Done();
    };
    Run(program);
    EXPECT_EQ(stepsDone, 3u) << "the script stopped there";
    EXPECT_EQ(replies, (std::vector<std::string>{"result:int,0;", "result:int,0;", "result:int,-6;",
                                                 "result:int,-6;",
                                                 "result:int,0;float,7.41650;float,43.73250;",
                                                 "result:int,0;", "result:int,-9;"}));
    EXPECT_EQ(before, std::vector<std::string>{});
    EXPECT_EQ(set, std::vector<std::string>{"1 Home"});
    EXPECT_EQ(removed, std::vector<std::string>{});
}

// Another window has the focus: the loop still answers a connected client
// step after step, not once per half second.
TEST_F(RemoteStartupTest, InTheBackgroundTwentyRequestsTakeWellUnderASecond) {
    auto* program = new ScriptedProgram;
    std::vector<std::string> replies;
    Clock::duration took{};
    program->onMapScreen = [&](MainViewDlg&) {
        const uint16_t port = ServerPort(*program);
        ASSERT_NE(port, 0);
        platform::Window* window = MainWindow::Main()->PlatformWindow();
        window->SetForeground(false);
        Person person([] { return true; });
        {
            ClientThread warmUp(port, {"get_remote_version:;"});
            warmUp.Serve();
        }
        const std::vector<ClientThread::Request> requests(20, "get_destination_maxcount:;");
        const auto start = Clock::now();
        {
            ClientThread client(port, requests);
            client.Serve();
            took = Clock::now() - start;
            replies = client.replies;
        }
        window->SetForeground(true);
    };
    Run(program);
    EXPECT_EQ(replies, std::vector<std::string>(20, "result:int,0;int,8;"));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
}

// Another window has the focus and no client has been served for a while,
// so the loop sleeps between its steps: a client that connects then is
// taken as it arrives, not when the loop's half-second sleep runs out.
// Each round connects a tenth of a second into such a sleep; taken only at
// its end, the three would wait well over a second together.
TEST_F(RemoteStartupTest, InTheBackgroundANewClientIsAnsweredWithoutWaitingForTheLoopsSleep) {
    auto* program = new ScriptedProgram;
    std::vector<std::string> replies;
    std::vector<long> waited;
    program->onMapScreen = [&](MainViewDlg&) {
        RemoteServer* server = program->GetRemoteServer();
        ASSERT_NE(server, nullptr);
        const uint16_t port = server->Port();
        ASSERT_NE(port, 0);
        platform::Window* window = MainWindow::Main()->PlatformWindow();
        window->SetForeground(false);
        for (int round = 0; round < 3; ++round) {
            // Until the last answer is old enough for the loop to sleep.
            const auto quiet = Clock::now() + std::chrono::seconds(10);
            while (server->IsServing() && Clock::now() < quiet) Pump(1);
            ASSERT_FALSE(server->IsServing());
            std::atomic<bool> done{false};
            std::string reply;
            Clock::duration took{};
            std::thread client([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const auto start = Clock::now();
                auto socket = platform::ConnectLoopback(port);
                const std::string request = "get_destination_maxcount:;";
                if (socket && socket->Send(request) == long(request.size()) &&
                    socket->WaitReadable(10000)) {
                    reply = socket->ReceiveAvailable(1 << 16).bytes;
                }
                took = Clock::now() - start;
                done = true;
            });
            const auto deadline = Clock::now() + std::chrono::seconds(15);
            while (!done && Clock::now() < deadline) Pump(1);
            client.join();
            replies.push_back(reply);
            waited.push_back(
                long(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        }
        window->SetForeground(true);
    };
    Run(program);
    EXPECT_EQ(replies, std::vector<std::string>(3, "result:int,0;int,8;"));
    ASSERT_EQ(waited.size(), 3u);
    EXPECT_LT(waited[0] + waited[1] + waited[2], 600)
        << waited[0] << " " << waited[1] << " " << waited[2] << " ms: taken at the sleep's end";
}

}  // namespace
