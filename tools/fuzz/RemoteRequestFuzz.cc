// Fuzz target of the remote-control requests: the input is the bytes one
// client sent between two main-loop steps, read as a request and run by the
// server's dispatch against a program whose services accept everything and
// a display that draws. Besides crashes and sanitizer reports it checks what
// every client relies on: each request is answered "result:" with one of
// the known codes first (or, for the two close functions, not at all), and
// a reply reads back as the word "result" and an int.
// fuzz-max-len: 4096
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "mapscreen/MapDisplayApi.h"
#include "remote/RemoteHost.h"
#include "remote/RemoteMessage.h"
#include "remote/RemoteServer.h"
#include "tools/RemoteRequestWriter.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

// Parses the input into a RemoteMessage, checks its values, lets one long-lived RemoteServer
// dispatch it and then parses the server's reply with the same class to check its shape.
// AcceptingHost and DrawingDisplay stand in for the program and the map, with fixed answers and no
// state of their own. The server is static, so its last reply carries over from one input to the
// next. A broken promise ends in Check, which aborts so that the fuzzer keeps the input.
void Check(bool promise) {
    if (!promise) std::abort();
}

// Answers are constant, so a result depends on the request and not on earlier ones. An empty place
// is the exception to accepting: it gives 0 instead of 1, as an empty name gives -1 in
// FindFavourite.
class AcceptingHost : public RemoteHost {
public:
    std::string ProgramVersion() override { return "7.4.1.8952"; }
    GpsState Gps() override { return {1, 21000000, 52000000, false}; }
    int SetDestination(const Location& place) override { return place.IsEmpty() ? 0 : 1; }
    int AddViaPoint(const Location& place) override { return place.IsEmpty() ? 0 : 1; }
    int AddFavourite(const FavouriteLocation&) override { return 1; }
    int FindFavourite(std::string_view name) override { return name.empty() ? -1 : 0; }
    bool FavouritePosition(int, int32_t& x, int32_t& y) override {
        // Both coordinates sit at the end of their range, -180 and 90 degrees in millionths, so
        // converting them for a reply is tried at the extremes.
        x = -180000000;
        y = 90000000;
        return true;
    }
    int ScreenWidth() override { return 4; }
    int ScreenHeight() override { return 3; }
};

class DrawingDisplay : public MapDisplayApi {
public:
    bool RenderToImage(Bitmap& bitmap) override {
        // Writing every pixel that width and height promise lets the sanitizer catch a bitmap
        // whose storage is smaller than its stated size.
        for (int32_t i = 0; i < bitmap.width * bitmap.height; ++i) bitmap.Pixels()[i] = uint32_t(i);
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AcceptingHost host;
    static DrawingDisplay display;
    // The process id keeps the names apart when several fuzzing processes run side by side.
    static RemoteServer server(host, "trovika-fuzz-remote-" + std::to_string(getpid()));
    static bool registered = false;
    // The server outlives the call, so without this flag the display would be added again for each
    // input.
    if (!registered) {
        server.AddListener(&display);
        registered = true;
    }

    const RemoteMessage message(reinterpret_cast<const char*>(data), size);
    for (int32_t i = 0; i < message.GetValueCount(); ++i) {
        const RemoteValue value = message.GetValue(i);
        Check(value.type >= kRemoteNone && value.type <= kRemoteFloatList);
        // This holds in both directions: a float list has at least one element, and a value of
        // another type has none.
        Check((value.type == kRemoteFloatList) == !value.floatList.empty());
    }

    // This must be a copy, because Dispatch may change the reply that the server hands out by
    // reference.
    const std::string before = server.Reply();
    server.Dispatch(message);
    const std::string& reply = server.Reply();
    // As the server is reused, this also requires that a close asked for by an earlier input no
    // longer shows after the next Dispatch; otherwise the name check would abort.
    if (server.CloseRequested()) {
        Check(message.GetName() == "close" || message.GetName() == "close_app");
        Check(reply == before);
        return 0;
    }
    const RemoteMessage answer(reply);
    Check(answer.GetName() == "result" && answer.GetValueCount() >= 1);
    Check(answer.GetValueType(0) == kRemoteInt);
    const int32_t code = answer.GetValue(0).intValue;
    Check(code == kRemoteDone || code == kRemoteNoFunction || code == kRemoteBadArguments ||
          code == kRemoteNoFix || code == kRemoteUnavailable);
    // Further values may follow the code only on success; a failure is the code alone.
    if (code != kRemoteDone) Check(answer.GetValueCount() == 1);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (const char* name : {"close", "get_remote_version", "get_remote_identity", "get_gps_status",
                             "get_destination_maxcount", "get_navigation_status",
                             "release_image_mem", "close_app", "no_such_function"}) {
        seeds.push_back(RemoteRequestWriter(name).NoArgument().Text());
    }
    seeds.push_back(RemoteRequestWriter("get_gps_location").Int(1).Text());
    seeds.push_back(RemoteRequestWriter("set_destination").Float(21.01f).Float(52.23f).Text());
    seeds.push_back(RemoteRequestWriter("add_destination").Float(-0.5f).Float(89.9f).Text());
    // Five numbers make two pairs and leave 18.5 without a partner.
    seeds.push_back(RemoteRequestWriter("set_destination_list")
                        .FloatList({21.0f, 52.2f, 19.9f, 50.1f, 18.5f})
                        .Text());
    seeds.push_back(RemoteRequestWriter("start_navigation").Int(1).Text());
    seeds.push_back(
        RemoteRequestWriter("set_fav").String("Home, 1").Float(21.01f).Float(52.23f).Int(3).Text());
    seeds.push_back(RemoteRequestWriter("remove_fav").String("Home").Text());
    seeds.push_back(RemoteRequestWriter("get_fav_location").String("Home").Text());
    seeds.push_back(RemoteRequestWriter("set_view").Float(21.0f).Float(52.2f).Int(0).Text());
    seeds.push_back(
        RemoteRequestWriter("draw_map_image").Float(21.0f).Float(52.2f).Int(500).Int(90).Text());
    seeds.push_back(RemoteRequestWriter("draw_map_image_rect")
                        .Float(21.0f)
                        .Float(52.0f)
                        .Float(21.5f)
                        .Float(52.25f)
                        .Int(0)
                        .Text());
    seeds.push_back(RemoteRequestWriter("get_remote_version").NoArgument().ReturnCode(7).Text());
    // Here the return code stands ahead of the request's own text, whereas the seed before it
    // leaves the placing to the writer.
    seeds.push_back("ret_code:int,7;" + RemoteRequestWriter("get_gps_status").NoArgument().Text());
    // The string's content itself looks like a return code item, which tries how the parser
    // separates items from text.
    seeds.push_back(RemoteRequestWriter("set_fav").Item("string,ret_code:int,1").Text());
    // These are malformed items: a capitalised type name, a number above the largest float (about
    // 3.4e38) and a list with nothing between its commas.
    seeds.push_back(
        RemoteRequestWriter("f").Item("Int,1").Item("float,1e39").Item("float[],,").Text());
    return seeds;
}
