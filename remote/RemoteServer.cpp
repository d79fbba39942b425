#include "remote/RemoteServer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string_view>
#include <utility>

#include "base/LogChannel.h"
#include "base/LogManager.h"
#include "graphics/Bitmap.h"
#include "mapscreen/MapDisplayApi.h"
#include "platform/clock.h"
#include "remote/RemoteHost.h"
#include "search/FavouritesList.h"
#include "ui/MessageDlg.h"

namespace {

LogChannel* Log() { return LogManager::Instance().GetChannel("REMOTE"); }

// Degrees as they come in must lie on the globe: that also keeps every value
// convertible to millionths (NaN and infinities included).
bool IsLongitude(float degrees) { return std::isfinite(degrees) && std::fabs(degrees) <= 180.0f; }
bool IsLatitude(float degrees) { return std::isfinite(degrees) && std::fabs(degrees) <= 90.0f; }
bool IsPosition(float lon, float lat) { return IsLongitude(lon) && IsLatitude(lat); }

// The floats at first and first + 1 as longitude and latitude; false when
// they are not a position.
bool ReadPosition(const RemoteMessage& message, int32_t first, float& lon, float& lat) {
    lon = message.GetValue(first).floatValue;
    lat = message.GetValue(first + 1).floatValue;
    return IsPosition(lon, lat);
}

// A single-precision multiplication, then truncation toward zero.
int32_t ToMillionths(float degrees) { return int32_t(degrees * 1000000.0f); }
float ToDegrees(int32_t millionths) { return float(millionths) * 0.000001f; }

Location MapPoint(float lon, float lat) {
    Location point = Location::MakePoint(true);
    point.x = ToMillionths(lon);
    point.y = ToMillionths(lat);
    return point;
}

// A position the navigation controller takes as a route point: within a
// millionth of 0, 0 it counts as no place and is refused.
bool IsRoutePoint(float lon, float lat) {
    return IsPosition(lon, lat) && !MapPoint(lon, lat).IsEmpty();
}

// The floats at first and first + 1 as a route point; false when they are
// none.
bool ReadRoutePoint(const RemoteMessage& message, int32_t first, float& lon, float& lat) {
    return ReadPosition(message, first, lon, lat) && IsRoutePoint(lon, lat);
}

// Bitmap pixels are the bytes red, green, blue, alpha; the block wants blue,
// green, red and the fourth byte.
void SwapRedAndBlue(const uint32_t* pixels, size_t count, std::vector<uint8_t>& out) {
    out.resize(count * 4);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < count * 4; i += 4) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
        out[i + 3] = in[i + 3];
    }
}

}  // namespace

RemoteServer::RemoteServer(RemoteHost& host, std::string imageBlockName)
    : host_(host), imageBlockName_(std::move(imageBlockName)) {
    const std::pair<const char*, Function> rows[] = {
        {"close", {&RemoteServer::Close, "V"}},
        {"get_remote_version", {&RemoteServer::GetRemoteVersion, "V"}},
        {"get_remote_identity", {&RemoteServer::GetRemoteIdentity, "V"}},
        {"get_gps_status", {&RemoteServer::GetGpsStatus, "V"}},
        {"get_gps_location", {&RemoteServer::GetGpsLocation, "I"}},
        {"set_destination", {&RemoteServer::SetDestination, "FF"}},
        {"add_destination", {&RemoteServer::AddDestination, "FF"}},
        {"set_destination_list", {&RemoteServer::SetDestinationList, "[F"}},
        {"get_destination_maxcount", {&RemoteServer::GetDestinationMaxCount, "V"}},
        {"get_navigation_status", {&RemoteServer::GetNavigationStatus, "V"}},
        {"start_navigation", {&RemoteServer::StartNavigation, "I"}},
        {"set_fav", {&RemoteServer::SetFav, "SFFI"}},
        {"remove_fav", {&RemoteServer::RemoveFav, "S"}},
        {"get_fav_location", {&RemoteServer::GetFavLocation, "S"}},
        {"set_view", {&RemoteServer::SetView, "FFI"}},
        {"draw_map_image", {&RemoteServer::DrawMapImage, "FFII"}},
        {"draw_map_image_rect", {&RemoteServer::DrawMapImageRect, "FFFFI"}},
        {"release_image_mem", {&RemoteServer::ReleaseImageMem, "V"}},
        {"close_app", {&RemoteServer::CloseApp, "V"}},
        {"error_func", {&RemoteServer::ErrorFunc, "V"}},
    };
    for (const auto& [name, function] : rows) functions_.emplace(name, function);
}

RemoteServer::~RemoteServer() = default;

namespace {

// "MapViewImage.<instance>.", which the random word follows.
std::string ImageBlockPrefix(const std::string& instance) {
    // Room for the prefix's own words and the random one in a block name.
    constexpr size_t kLongestInstance = 200;
    std::string word = instance.substr(0, kLongestInstance);
    std::replace(word.begin(), word.end(), '/', '_');
    std::replace(word.begin(), word.end(), '\0', '_');
    return std::string(RemoteServer::kImageBlockName) + "." + word + ".";
}

}  // namespace

std::string RemoteServer::InstanceImageBlockName(const std::string& instance) {
    std::random_device random;
    const uint64_t word = (uint64_t(random()) << 32) ^ uint64_t(random());
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(word));
    return ImageBlockPrefix(instance) + hex;
}

size_t RemoteServer::RemoveAbandonedImageBlocks(const std::string& instance) {
    return platform::SharedMemory::RemoveAbandoned(ImageBlockPrefix(instance));
}

bool RemoteServer::Start(uint16_t port) {
    if (listener_) return true;
    const char* error = nullptr;
    listener_ = platform::ServerSocket::Listen(port, kBacklog, &error);
    if (!listener_) {
        Log()->WriteAtLevel(kLogError,
                            std::string(error) + ": cannot listen on port " + std::to_string(port));
        return false;
    }
    if (wake_) watch_ = platform::PendingWatch::Start(*listener_, wake_);
    return true;
}

void RemoteServer::WakeOnArrival(std::function<void()> wake) {
    watch_.reset();
    wake_ = std::move(wake);
    if (wake_ && listener_) watch_ = platform::PendingWatch::Start(*listener_, wake_);
}

uint16_t RemoteServer::Port() const { return listener_ ? listener_->Port() : 0; }

void RemoteServer::SetLimits(const Limits& limits) {
    limits_ = limits;
    if (limits_.maxConnections < 1) limits_.maxConnections = 1;
}

void RemoteServer::Poll() {
    if (!listener_ || busy_) return;
    busy_ = true;
    const uint32_t now = platform::CurrentClock().TickMs();
    acceptStalled_ = false;
    AcceptPending(now);
    for (size_t i = 0; i < connections_.size();) {
        Connection& entry = connections_[i];
        if (entry.draining) {
            if (Drain(entry, now)) {
                ++i;
            } else {
                connections_.erase(connections_.begin() + std::ptrdiff_t(i));
            }
            continue;
        }
        platform::Socket& connection = *entry.socket;
        const platform::Socket::Received received = connection.ReceiveAvailable(kMaxRequestBytes);
        if (received.overflow) {
            // Closing with the rest unread would reset the connection and
            // take the answer with it: the client reads the answer, then the
            // end, while what it still sends is dropped.
            connection.Send(AppendInt(BeginReply("result"), kRemoteBadArguments));
            connection.ShutdownSending();
            entry.draining = true;
            entry.lastActiveMs = now;
            answered_ = true;
            lastAnswerMs_ = now;
            ++i;
            continue;
        }
        if (received.bytes.empty()) {
            // A client that went away without "close" is let go too, and so
            // is one quiet for too long (ticks wrap: the difference counts).
            const bool idle =
                limits_.idleTimeoutMs != 0 && now - entry.lastActiveMs >= limits_.idleTimeoutMs;
            if (received.closed || idle) {
                connections_.erase(connections_.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
            continue;
        }
        entry.lastActiveMs = now;
        Dispatch(RemoteMessage(received.bytes));
        answered_ = true;
        lastAnswerMs_ = platform::CurrentClock().TickMs();
        if (close_) {
            connections_.erase(connections_.begin() + std::ptrdiff_t(i));
        } else {
            connection.Send(reply_);
            ++i;
        }
    }
    // With a client held the loop runs at full pace and finds newcomers
    // itself; without one it may sleep, and the watch wakes it.
    if (watch_ && connections_.empty() && !acceptStalled_) watch_->Arm();
    busy_ = false;
}

bool RemoteServer::Drain(Connection& connection, uint32_t now) {
    // A step drops at most a few megabytes, so that one client cannot hold
    // the loop.
    constexpr size_t kDrainStepBytes = 4 << 20;
    if (now - connection.lastActiveMs >= kDrainMs) return false;
    if (connection.socket->Discard(kDrainStepBytes) != 0) return true;
    return !connection.socket->ReceiveAvailable(0).closed;
}

bool RemoteServer::IsServing() const {
    if (busy_ || !connections_.empty()) return true;
    return answered_ && platform::CurrentClock().TickMs() - lastAnswerMs_ < kServingMs;
}

void RemoteServer::AcceptPending(uint32_t now) {
    // Bounded by the backlog: connections that keep coming are taken in the
    // next step, so one step never runs without end.
    for (int taken = 0; taken < kBacklog; ++taken) {
        // The loop asks at every pass: with no client held, a look costs far
        // less than an accept that finds nobody, which makes a socket only to
        // drop it again. With clients held the accept runs even so: when
        // they took the last descriptors it fails for want of one, and a
        // quiet client then gives its place up, so that the program can
        // still open its own files (a favourite stored, a picture sent).
        if (connections_.empty() && !listener_->HasPending()) return;
        // Full: a newcomer gets a place only when a quiet one gives it up;
        // else it waits in the backlog, and no client at work is cut.
        if (connections_.size() >= limits_.maxConnections &&
            (!listener_->HasPending() || !MakeRoom(now))) {
            return;
        }
        const char* error = nullptr;
        std::unique_ptr<platform::Socket> socket = listener_->Accept(&error);
        if (!socket) {
            // Out of descriptors: likewise, a quiet one makes room or the
            // newcomer waits.
            if (error == platform::ServerSocket::kNoDescriptors) {
                if (MakeRoom(now)) continue;
                acceptStalled_ = true;
                return;
            }
            if (error != nullptr) {
                acceptStalled_ = true;
                Log()->WriteAtLevel(kLogError,
                                    std::string(error) + ": accepting a connection failed");
            }
            return;
        }
        if (!PeerAllowed(*socket)) continue;
        connections_.push_back({std::move(socket), now, false});
    }
}

bool RemoteServer::PeerAllowed(const platform::Socket& socket) {
    if (limits_.anyUser) return true;
    uint32_t uid = 0;
    if (!listener_->PeerUserId(socket, uid)) {
        // Not another user's for all we know, but not known to be ours.
        ++unknownPeers_;
        Log()->WriteAtLevel(kLogWarning,
                            "Invalid Socket: the user of a new peer could not be told; refused");
        return false;
    }
    if (uid == platform::ProcessUserId()) return true;
    ++refusedPeers_;
    Log()->WriteAtLevel(kLogWarning, "Invalid Socket: a peer of another user was refused");
    return false;
}

bool RemoteServer::MakeRoom(uint32_t now) {
    // A connection whose answer is out and whose rest is being dropped goes
    // first; then the one quiet for longest, when it has been quiet for the
    // crowded time-out and has no request waiting. Equal times: the earlier
    // accepted goes first.
    auto chosen = connections_.end();
    uint32_t longest = 0;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        const uint32_t quiet = now - it->lastActiveMs;
        if (it->draining) {
            chosen = it;
            break;
        }
        if (quiet < limits_.crowdedIdleMs || it->socket->HasUnread()) continue;
        if (chosen == connections_.end() || quiet > longest) {
            chosen = it;
            longest = quiet;
        }
    }
    if (chosen == connections_.end()) return false;
    connections_.erase(chosen);
    return true;
}

void RemoteServer::Dispatch(const RemoteMessage& message) {
    // A handler never opens a box: its modal loop would hold every client
    // (and headless nobody could close it). What the program refuses is
    // answered with a code instead.
    struct QuietBoxes {
        bool was = MessageBoxesSilent();
        QuietBoxes() { SetMessageBoxesSilent(true); }
        ~QuietBoxes() { SetMessageBoxesSilent(was); }
    } quiet;
    close_ = false;
    auto row = functions_.find(message.GetName());
    if (row == functions_.end()) row = functions_.find("error_func");
    if (!MatchSignature(message, row->second.signature)) {
        Answer(kRemoteBadArguments);
        return;
    }
    (this->*row->second.handler)(message);
}

void RemoteServer::AddListener(MapDisplayApi* display) {
    if (display == nullptr) return;
    for (MapDisplayApi* known : displays_) {
        if (known == display) return;
    }
    displays_.push_back(display);
}

void RemoteServer::RemoveListener(MapDisplayApi* display) {
    for (auto it = displays_.begin(); it != displays_.end(); ++it) {
        if (*it == display) {
            displays_.erase(it);
            return;
        }
    }
}

void RemoteServer::Answer(int32_t code) { reply_ = AppendInt(BeginReply("result"), code); }

void RemoteServer::ForEachDisplay(const std::function<void(MapDisplayApi*)>& call) {
    // Over a copy: a display may unregister itself or another one (its
    // dialog closing) while it is called. One that left is not called again.
    const std::vector<MapDisplayApi*> registered = displays_;
    for (MapDisplayApi* display : registered) {
        if (std::find(displays_.begin(), displays_.end(), display) != displays_.end()) {
            call(display);
        }
    }
}

void RemoteServer::RefreshAll() {
    ForEachDisplay([&](MapDisplayApi* display) { display->Refresh(); });
}

void RemoteServer::Close(const RemoteMessage&) { close_ = true; }

void RemoteServer::GetRemoteVersion(const RemoteMessage&) {
    Answer(kRemoteDone);
    reply_ = AppendString(std::move(reply_), kRemoteVersion);
}

void RemoteServer::GetRemoteIdentity(const RemoteMessage&) {
    // The program's version without its revision number: "7.4.1".
    std::string version = host_.ProgramVersion();
    const size_t dot = version.rfind('.');
    if (dot != std::string::npos) version.resize(dot);
    Answer(kRemoteDone);
    reply_ = AppendString(std::move(reply_),
                          "trovika version: " + version + ". map version: " + host_.MapVersion());
}

void RemoteServer::GetGpsStatus(const RemoteMessage&) {
    const int32_t state = host_.Gps().fixState;
    Answer(kRemoteDone);
    reply_ = AppendInt(std::move(reply_), state == 1 || state == 2 ? 2 : state == 3 ? 1 : 0);
}

void RemoteServer::GetGpsLocation(const RemoteMessage& message) {
    const int32_t mode = message.GetValue(0).intValue;
    if (mode != 0 && mode != 1) {
        Answer(kRemoteBadArguments);
        return;
    }
    const RemoteHost::GpsState gps = host_.Gps();
    if (mode == 1 && (gps.simulating || (gps.fixState != 1 && gps.fixState != 2))) {
        Answer(kRemoteNoFix);
        return;
    }
    Answer(kRemoteDone);
    reply_ = AppendFloat(AppendFloat(std::move(reply_), ToDegrees(gps.x)), ToDegrees(gps.y));
}

void RemoteServer::SetDestination(const RemoteMessage& message) {
    float lon, lat;
    // Checked before the route is cleared: a destination the controller
    // refuses would leave the client without its route.
    if (!ReadRoutePoint(message, 0, lon, lat)) {
        Answer(kRemoteBadArguments);
        return;
    }
    host_.ClearRoutePoints(true);
    host_.SetDestination(MapPoint(lon, lat));
    RefreshAll();
    Answer(kRemoteDone);
}

void RemoteServer::AddDestination(const RemoteMessage& message) {
    float lon, lat;
    // A new destination the controller refuses would leave the old one
    // twice, as via point and destination.
    if (!ReadRoutePoint(message, 0, lon, lat)) {
        Answer(kRemoteBadArguments);
        return;
    }
    // No destination yet, or the via points full: the controller would
    // refuse the old destination as a via point, so nothing changes.
    const Location destination = host_.GetDestination();
    if (destination.IsEmpty() || host_.ViaPointCount() >= kMaxDestinations ||
        host_.AddViaPoint(destination) == 0) {
        Answer(kRemoteBadArguments);
        return;
    }
    host_.SetDestination(MapPoint(lon, lat));
    RefreshAll();
    Answer(kRemoteDone);
}

void RemoteServer::SetDestinationList(const RemoteMessage& message) {
    // Pairs (0, 1), (2, 3) ... become via points, the last two elements the
    // destination; with an odd count the last via point's latitude is also
    // the destination's longitude. A list without a pair, with more via
    // points than the controller takes or with a point the controller
    // counts as empty (about 0, 0), the destination included, is refused
    // before anything changes.
    const std::vector<float> list = message.GetValue(0).floatList;
    const size_t n = list.size();
    if (n < 2 || n > size_t(2 * (kMaxDestinations + 1))) {
        Answer(kRemoteBadArguments);
        return;
    }
    const size_t vias = (n - 1) / 2;
    bool valid = IsRoutePoint(list[n - 2], list[n - 1]);
    for (size_t i = 0; i < vias; ++i) valid = valid && IsRoutePoint(list[2 * i], list[2 * i + 1]);
    if (!valid) {
        Answer(kRemoteBadArguments);
        return;
    }
    host_.ClearRoutePoints(true);
    for (size_t i = 0; i < vias; ++i) host_.AddViaPoint(MapPoint(list[2 * i], list[2 * i + 1]));
    host_.SetDestination(MapPoint(list[n - 2], list[n - 1]));
    RefreshAll();
    Answer(kRemoteDone);
}

void RemoteServer::GetDestinationMaxCount(const RemoteMessage&) {
    Answer(kRemoteDone);
    reply_ = AppendInt(std::move(reply_), kMaxDestinations);
}

void RemoteServer::GetNavigationStatus(const RemoteMessage&) {
    int32_t status = 0;
    switch (host_.NavigationState()) {
        case 1:
        case 6:
        case 9:
            status = 1;  // calculating, or a route shown without guidance
            break;
        case 7:
        case 8:
            status = 3;  // guidance, simulated or with GPS
            break;
        case 2:
        case 3:
        case 4:
        case 5:
        case 10:
        case 11:
            status = 2;
            break;
        default:
            break;
    }
    Answer(kRemoteDone);
    reply_ = AppendInt(std::move(reply_), status);
}

void RemoteServer::StartNavigation(const RemoteMessage& message) {
    // The last via point stands in for a missing destination; with neither
    // no route can start, and the client learns so at once instead of
    // waiting for a route that never comes. Nothing is touched.
    if (host_.GetDestination().IsEmpty() && host_.ViaPointCount() == 0) {
        Answer(kRemoteUnavailable);
        return;
    }
    host_.CalculateRoute(message.GetValue(0).intValue != 0);
    RefreshAll();
    Answer(kRemoteDone);
}

void RemoteServer::SetFav(const RemoteMessage& message) {
    float lon, lat;
    const std::string name = message.GetValue(0).text;
    // The client finds its favourite again by name: an empty name is never
    // found, a blank one lists as an empty row, and a longer one (or one
    // holding a zero byte) would be found only until the next start, when
    // the file gives back what it kept.
    if (!ReadPosition(message, 1, lon, lat) || FavouritesList::IsBlankName(name) ||
        name.size() > kMaxFavouriteNameBytes || name.find('\0') != std::string::npos) {
        Answer(kRemoteBadArguments);
        return;
    }
    FavouriteLocation favourite;
    favourite.name = name;
    favourite.x = ToMillionths(lon);
    favourite.y = ToMillionths(lat);
    favourite.icon = message.GetValue(3).intValue;
    // A name that is there already is set anew rather than added twice: the
    // client reads and removes one favourite per name. The list could not
    // keep a favourite (full, or its file could not be written): it is not
    // there for the client either.
    const int index = host_.FindFavourite(name);
    const bool stored = (index >= 0 ? host_.ReplaceFavourite(index, favourite)
                                    : host_.AddFavourite(favourite)) != 0;
    RefreshAll();
    Answer(stored ? kRemoteDone : kRemoteUnavailable);
}

void RemoteServer::RemoveFav(const RemoteMessage& message) {
    // Nothing to remove is done; a removal the file did not take is not.
    const int index = host_.FindFavourite(message.GetValue(0).text);
    const bool failed = index >= 0 && host_.RemoveFavourite(index) == 0;
    RefreshAll();
    Answer(failed ? kRemoteUnavailable : kRemoteDone);
}

void RemoteServer::GetFavLocation(const RemoteMessage& message) {
    const int index = host_.FindFavourite(message.GetValue(0).text);
    int32_t x = 0, y = 0;
    if (index < 0 || !host_.FavouritePosition(index, x, y)) {
        Answer(kRemoteUnavailable);
        return;
    }
    Answer(kRemoteDone);
    reply_ = AppendFloat(AppendFloat(std::move(reply_), ToDegrees(x)), ToDegrees(y));
}

void RemoteServer::SetView(const RemoteMessage& message) {
    float lon, lat;
    const int32_t scale = message.GetValue(2).intValue;
    if (!ReadPosition(message, 0, lon, lat)) {
        Answer(kRemoteBadArguments);
        return;
    }
    ForEachDisplay(
        [&](MapDisplayApi* display) { display->SetCentre(ToMillionths(lon), ToMillionths(lat)); });
    if (scale > 0) {
        ForEachDisplay([&](MapDisplayApi* display) { display->SetScale(scale); });
    }
    RefreshAll();
    Answer(kRemoteDone);
}

void RemoteServer::DrawMapImage(const RemoteMessage& message) {
    float lon, lat;
    const int32_t scale = message.GetValue(2).intValue;
    const int32_t rotation = message.GetValue(3).intValue;
    if (!ReadPosition(message, 0, lon, lat)) {
        Answer(kRemoteBadArguments);
        return;
    }
    DrawView(false, [&] {
        ForEachDisplay([&](MapDisplayApi* display) {
            display->SetCentre(ToMillionths(lon), ToMillionths(lat));
        });
        ForEachDisplay([&](MapDisplayApi* display) {
            display->SetScale(scale);
            display->SetRotation(rotation);
        });
    });
}

void RemoteServer::DrawMapImageRect(const RemoteMessage& message) {
    float x0, y0, x1, y1;
    const int32_t rotation = message.GetValue(4).intValue;
    if (!ReadPosition(message, 0, x0, y0) || !ReadPosition(message, 2, x1, y1)) {
        Answer(kRemoteBadArguments);
        return;
    }
    DrawView(true, [&] {
        ForEachDisplay([&](MapDisplayApi* display) {
            display->FitBounds(x0, y0, x1, y1);
            display->SetRotation(rotation);
        });
    });
}

void RemoteServer::DrawView(bool with3D, const std::function<void()>& setView) {
    // When several displays are registered, the last one's view is the one
    // put back on all of them.
    int32_t x = 0, y = 0, scale = 0, rotation = 0;
    bool is3D = false;
    ForEachDisplay([&](MapDisplayApi* display) {
        x = display->GetCentreX();
        y = display->GetCentreY();
        scale = display->GetScale();
        rotation = display->GetRotation();
        if (with3D) is3D = display->Is3D();
    });
    setView();
    RenderToBlock();
    ForEachDisplay([&](MapDisplayApi* display) { display->SetCentre(x, y); });
    ForEachDisplay([&](MapDisplayApi* display) {
        display->SetScale(scale);
        display->SetRotation(rotation);
        if (with3D) display->Set3D(is3D);
    });
    RefreshAll();
}

void RemoteServer::RenderToBlock() {
    const int width = host_.ScreenWidth();
    const int height = host_.ScreenHeight();
    image_.Close();
    if (width <= 0 || height <= 0) {
        Answer(kRemoteUnavailable);
        return;
    }
    // With no display drawing into it the bitmap goes out as allocated:
    // cleared here, so that no old heap bytes reach the client.
    Bitmap bitmap(width, height);
    const uint32_t* pixels = bitmap.Pixels();
    if (pixels == nullptr) {
        Answer(kRemoteUnavailable);
        return;
    }
    const size_t count = size_t(width) * size_t(height);
    std::fill(bitmap.Pixels(), bitmap.Pixels() + count, 0u);
    bool drawn = false;
    ForEachDisplay([&](MapDisplayApi* display) {
        if (!drawn) drawn = display->RenderToImage(bitmap);
    });
    std::vector<uint8_t> bytes;
    SwapRedAndBlue(pixels, count, bytes);
    if (!image_.Create(imageBlockName_, bytes.size()) ||
        !image_.Write(bytes.data(), 0, bytes.size())) {
        image_.Close();
        Answer(kRemoteUnavailable);
        return;
    }
    Answer(kRemoteDone);
    reply_ = AppendString(AppendInt(AppendInt(std::move(reply_), width), height), imageBlockName_);
}

void RemoteServer::ReleaseImageMem(const RemoteMessage&) {
    image_.Close();
    Answer(kRemoteDone);
}

void RemoteServer::CloseApp(const RemoteMessage&) {
    ForEachDisplay([&](MapDisplayApi* display) { display->CloseApplication(); });
    close_ = true;
}

void RemoteServer::ErrorFunc(const RemoteMessage&) { Answer(kRemoteNoFunction); }

uint16_t ConfiguredRemotePort() {
    const char* text = std::getenv("TROVIKA_REMOTE_PORT");
    if (text == nullptr || *text == '\0') return RemoteServer::kDefaultPort;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    if (*end != '\0' || port < 0 || port > 65535) return RemoteServer::kDefaultPort;
    return uint16_t(port);
}

namespace {

// The environment variable as a whole number in [low, high]; false when it
// is unset or holds anything else.
bool EnvNumber(const char* name, long low, long high, long& value) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || number < low || number > high) return false;
    value = number;
    return true;
}

}  // namespace

RemoteServer::Limits ConfiguredRemoteLimits() {
    RemoteServer::Limits limits;
    long value = 0;
    if (EnvNumber("TROVIKA_REMOTE_MAX_CLIENTS", 1, 1024, value))
        limits.maxConnections = size_t(value);
    if (EnvNumber("TROVIKA_REMOTE_IDLE_S", 0, 24 * 60 * 60, value)) {
        limits.idleTimeoutMs = uint32_t(value) * 1000u;
    }
    if (EnvNumber("TROVIKA_REMOTE_ANY_USER", 0, 1, value)) limits.anyUser = value == 1;
    return limits;
}
