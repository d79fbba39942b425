// The remote-control server: another program on this machine connects over
// TCP (127.0.0.1 only), sends one request text at a time and waits for its
// reply (the texts of RemoteMessage.h). Twenty functions are offered:
// versions, GPS status and position, destinations and the route start,
// favourites, moving the map, and drawing the map into a shared-memory
// block for the client to read:
//
//   block (named in the reply): width x height x 4 bytes, no header, rows
//   top first, each pixel the bytes blue, green, red and one byte without
//   colour (the bitmap's alpha). Width and height come in the same reply.
//
// The program names its block after its instance (the single-instance
// name, which holds its user) and a random word of its own
// (InstanceImageBlockName), so that neither another program nor another
// user can hold the name and fail every drawing; a start clears away the
// blocks that an earlier run of the same instance left when it crashed
// (RemoveAbandonedImageBlocks).
//
// Everything runs on the UI thread but the wake of WakeOnArrival, which
// comes from a thread of its own: the main loop calls Poll once per step,
// which accepts every pending connection and serves at most one request per
// connection; whatever bytes arrived on a connection between two steps are
// one request. Every request is answered, a malformed one with code -6;
// requests longer than kMaxRequestBytes are answered -6, the rest of them
// read and dropped for a while so that the client can read the answer, and
// their connection closed. What the program refuses is answered with a
// failure code, never with a message box (its modal loop would hold every
// other client). Requests that change the route points, or start the route,
// refresh every display, so an open route list shows them at once. A client
// finds its favourites by name, so it keeps one favourite per name: setting
// a name again moves that favourite, and a name that could not be found
// again is refused.
//
// Connections are bounded (Limits), and no client at work is ever cut: a
// newcomer beyond the most kept (or with no descriptor left for it) takes
// the place of a connection quiet for the crowded time-out with nothing
// unread, else waits in the backlog until a place is free; one quiet for
// the idle time-out is closed. Only peers of the program's own user are
// served unless others are allowed; a peer whose user cannot be told is
// refused with a line of its own in the log. The map displays that the
// functions move register themselves with AddListener; they are borrowed,
// never deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/shm.h"
#include "remote/RemoteMessage.h"

class MapDisplayApi;
class RemoteHost;

class RemoteServer {
public:
    static constexpr uint16_t kDefaultPort = 666;
    static constexpr int kBacklog = 128;
    static constexpr size_t kMaxRequestBytes = 65536;
    // Via points the navigation controller takes; "set_destination_list"
    // takes at most that many pairs and the destination.
    static constexpr int32_t kMaxDestinations = 8;
    static constexpr const char* kImageBlockName = "MapViewImage";
    // An overlong request's rest is read and dropped this long at most.
    static constexpr uint32_t kDrainMs = 5000;
    // After a request the server counts as serving this long.
    static constexpr uint32_t kServingMs = 2000;
    static constexpr const char* kRemoteVersion = "1.0.0";
    // The longest favourite name "set_fav" takes: what the favourites file
    // keeps whole.
    static constexpr size_t kMaxFavouriteNameBytes = 32;

    // Nothing listens until Start. `host` is borrowed and outlives the
    // server; `imageBlockName` is a single word (tests use names of their
    // own so that parallel runs never meet).
    explicit RemoteServer(RemoteHost& host, std::string imageBlockName = kImageBlockName);
    // "MapViewImage.<instance>.<16 random hex digits>": one per program
    // instance, new at every start. Characters of the instance name that a
    // block name cannot hold ("/", zero) become "_", and a long name is cut.
    static std::string InstanceImageBlockName(const std::string& instance);
    // Removes this user's image blocks of the instance whose program is
    // gone (one that crashed while a client had not yet released its
    // image); a live program's block, another user's and another
    // instance's stay. Answers how many were removed.
    static size_t RemoveAbandonedImageBlocks(const std::string& instance);

    struct Limits {
        // Connections kept at once (at least 1).
        size_t maxConnections = 32;
        // A connection that sent nothing for this long is closed; 0: never.
        uint32_t idleTimeoutMs = 10 * 60 * 1000;
        // Whether peers of other users of this machine are served.
        bool anyUser = false;
        // While a newcomer waits for room, a connection that sent nothing
        // for this long and has nothing unread gives up its place.
        uint32_t crowdedIdleMs = 2000;
    };
    void SetLimits(const Limits& limits);
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port); true when listening, also
    // when it was already. False, with a line on the "REMOTE" log channel,
    // when the port cannot be had (the caller tells the person): the
    // program runs on without the server.
    bool Start(uint16_t port);
    // The port listened on; 0 before a successful Start.
    uint16_t Port() const;
    // One service step; nothing before Start or while a request is being
    // served (a message box inside a request runs the main loop again).
    void Poll();
    // While no client is held, `wake` is called (on a thread of its own) as
    // soon as a new connection waits, so that a main loop asleep in the
    // background runs its next step at once rather than at the end of its
    // sleep. Set before or after Start; without it newcomers wait for the
    // next step.
    void WakeOnArrival(std::function<void()> wake);
    // Runs one request; its reply is left in Reply (unchanged after "close"
    // and "close_app", which set CloseRequested instead, and clear it
    // otherwise).
    void Dispatch(const RemoteMessage& message);
    const std::string& Reply() const { return reply_; }
    bool CloseRequested() const { return close_; }
    // True while a request is being served.
    bool IsBusy() const { return busy_; }
    // True while a request is being served, a client is connected, or a
    // request was answered within kServingMs: the main loop then runs at
    // full pace also in the background.
    bool IsServing() const;
    size_t ConnectionCount() const { return connections_.size(); }
    // The connections accepted so far that were refused for their user.
    size_t RefusedPeers() const { return refusedPeers_; }
    // The connections refused because their peer's user could not be told.
    size_t UnknownPeers() const { return unknownPeers_; }
    const std::string& ImageBlockName() const { return imageBlockName_; }

    // Appends the display unless it is registered already.
    void AddListener(MapDisplayApi* display);
    // Removes the first occurrence; nothing when absent.
    void RemoveListener(MapDisplayApi* display);
    const std::vector<MapDisplayApi*>& Displays() const { return displays_; }
    // Whether the image block of the last drawing is open.
    bool IsImageOpen() const { return image_.IsOpen(); }

private:
    using Handler = void (RemoteServer::*)(const RemoteMessage&);
    struct Function {
        Handler handler;
        const char* signature;
    };

    void Answer(int32_t code);
    void Close(const RemoteMessage&);
    void GetRemoteVersion(const RemoteMessage&);
    void GetRemoteIdentity(const RemoteMessage&);
    void GetGpsStatus(const RemoteMessage&);
    void GetGpsLocation(const RemoteMessage&);
    void SetDestination(const RemoteMessage&);
    void AddDestination(const RemoteMessage&);
    void SetDestinationList(const RemoteMessage&);
    void GetDestinationMaxCount(const RemoteMessage&);
    void GetNavigationStatus(const RemoteMessage&);
    void StartNavigation(const RemoteMessage&);
    void SetFav(const RemoteMessage&);
    void RemoveFav(const RemoteMessage&);
    void GetFavLocation(const RemoteMessage&);
    void SetView(const RemoteMessage&);
    void DrawMapImage(const RemoteMessage&);
    void DrawMapImageRect(const RemoteMessage&);
    void ReleaseImageMem(const RemoteMessage&);
    void CloseApp(const RemoteMessage&);
    void ErrorFunc(const RemoteMessage&);
    // Remembers the view, sets the asked one, renders, and puts the view
    // (with the perspective flag when with3D) back on every display.
    void DrawView(bool with3D, const std::function<void()>& setView);
    // Renders into a screen-sized bitmap and copies it into a new image
    // block; the reply either way.
    void RenderToBlock();
    // Calls every registered display in list order.
    void ForEachDisplay(const std::function<void(MapDisplayApi*)>& call);
    void RefreshAll();
    // Takes every pending connection (room made as Limits says).
    void AcceptPending(uint32_t now);
    // Whether a new connection's peer may be served.
    bool PeerAllowed(const platform::Socket& socket);
    // Closes the connection that may give up its place (see Limits) and has
    // been quiet for longest; false when none may.
    bool MakeRoom(uint32_t now);
    struct Connection {
        std::unique_ptr<platform::Socket> socket;
        uint32_t lastActiveMs = 0;
        // Answered and closed for sending: what still comes is dropped
        // until the peer closes or kDrainMs pass.
        bool draining = false;
    };
    // One step of a draining connection; false when it is done with.
    bool Drain(Connection& connection, uint32_t now);

    RemoteHost& host_;
    std::string imageBlockName_;
    std::unique_ptr<platform::ServerSocket> listener_;
    std::function<void()> wake_;
    // Ends before the listener it watches.
    std::unique_ptr<platform::PendingWatch> watch_;
    // The last step left a connection pending that could not be taken: no
    // wake until one is taken, or the wake would come at every step.
    bool acceptStalled_ = false;
    std::vector<Connection> connections_;
    Limits limits_;
    size_t refusedPeers_ = 0;
    size_t unknownPeers_ = 0;
    bool answered_ = false;
    uint32_t lastAnswerMs_ = 0;
    std::vector<MapDisplayApi*> displays_;
    platform::SharedMemory image_;
    std::string reply_;
    bool close_ = false;
    bool busy_ = false;
    std::map<std::string, Function, std::less<>> functions_;
};

// TROVIKA_REMOTE_PORT when it holds a port number (0 to 65535), else
// RemoteServer::kDefaultPort.
uint16_t ConfiguredRemotePort();
// The limits from the environment, each where it holds a valid value, else
// the default: TROVIKA_REMOTE_MAX_CLIENTS (1 to 1024 connections),
// TROVIKA_REMOTE_IDLE_S (seconds, 0 for never, at most a day) and
// TROVIKA_REMOTE_ANY_USER ("1": peers of every user are served).
RemoteServer::Limits ConfiguredRemoteLimits();
