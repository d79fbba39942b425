/*
 * Turns the route tracker's progress into display texts, an arrow image and a measure of whether
 * the destination is getting nearer. Each Update lets the tracker refill the shared progress
 * record, then rewrites the texts and counters from it. GetManeuverImage reads that same record
 * later, so an arrow is as recent as the last Update. Loaded arrows are cached per size and lent
 * through a counting store, which lets a caller's handle outlive the cache and the model.
 */
#include "navigation/NaviInfoModel.h"

#include <cstdio>
#include <cstring>

#include "graphics/Bitmap.h"
#include "navigation/NaviEnvironment.h"
#include "ui/KeyedStore.h"

namespace {

constexpr int32_t kMetreLimit = 600;
constexpr int32_t kDecimalLimit = 10000;
constexpr int32_t kMinuteLimitS = 1800;
// Compared with the progress's mode, while kOffRoadType is compared with the route type the
// tracker reports; the two numberings are separate.
constexpr int32_t kOffRoadMode = 2;
constexpr int32_t kGraphMode = 1;
constexpr int32_t kOffRoadType = 3;

std::string Printf(const char* format, int32_t a, int32_t b) {
    // Two 32-bit numbers of at most 11 characters each, a separator and the terminator need 24
    // bytes, so the formats used here fit.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

std::map<int32_t, ManeuverImage> MakeTable() {
    struct Row {
        std::initializer_list<int32_t> codes;
        int32_t small;
        int32_t large;
        uint8_t noMirror;
    };
    const Row rows[] = {
        {{1}, 102, 414, 1},
        {{2}, 103, 416, 1},
        {{3}, 104, 417, 0},
        {{4}, 105, 418, 0},
        {{5}, 106, 419, 0},
        {{6}, 107, 420, 0},
        {{7, 8, 9, 10}, 107, 420, 0},
        {{-102}, 109, 421, 1},
        {{102}, 110, 422, 1},
        {{-100}, 111, 412, 1},
        {{100}, 112, 413, 1},
        {{15, 16}, 113, 423, 0},
        {{18}, 374, 415, 1},
        {{21}, 375, 424, 1},
        {{200}, 933, 937, 1},
        {{201, 202}, 935, 939, 1},
        {{203, 204, 205}, 934, 938, 1},
        {{206, 207}, 936, 940, 1},
    };
    std::map<int32_t, ManeuverImage> table;
    for (const Row& r : rows) {
        // Codes listed together share one pair of images but each gets its own entry, so a lookup
        // needs only the code.
        for (int32_t code : r.codes) table[code] = {code, r.small, r.large, r.noMirror};
    }
    return table;
}

// A private copy of the bitmap's current frame with every row reversed, so
// that the skin's shared image stays as it is.
std::unique_ptr<Bitmap> MirroredCopy(const Bitmap& source) {
    const uint32_t* from = source.Pixels();
    if (from == nullptr) return nullptr;
    const int32_t w = source.width;
    const int32_t h = source.FrameHeight();
    auto copy = std::make_unique<Bitmap>(w, h);
    uint32_t* to = copy->Pixels();
    if (to == nullptr) return nullptr;
    for (int32_t y = 0; y < h; ++y) {
        // Column x takes column w - 1 - x: in a row 4 wide, column 0 reads column 3. Rows keep
        // their order.
        for (int32_t x = 0; x < w; ++x) to[y * w + x] = from[y * w + (w - 1 - x)];
    }
    copy->kind = source.kind;
    copy->colourKey = source.colourKey;
    return copy;
}

}  // namespace

void FormatDistance(int32_t metres, const std::string& kmUnit, const std::string& metreUnit,
                    std::string& number, std::string& unit) {
    if (metres < kMetreLimit) {
        number = std::to_string(metres);
        unit = metreUnit;
    } else if (metres < kDecimalLimit) {
        // The decimal is cut, not rounded: 1250 m gives " 1.2" and 9999 m gives " 9.9".
        number = Printf("%2d.%01d", metres / 1000, metres % 1000 / 100);
        unit = kmUnit;
    } else {
        number = std::to_string(metres / 1000);
        unit = kmUnit;
    }
}

void FormatTime(int32_t seconds, std::string& number, std::string& unit) {
    // The limit itself still counts as minutes: 1800 s reads "30:00" min, while 1801 s reads
    // "00:30" h.
    if (seconds <= kMinuteLimitS) {
        number = Printf("%02d:%02d", seconds / 60, seconds % 60);
        unit = "min";
    } else {
        number = Printf("%02d:%02d", seconds / 3600, seconds % 3600 / 60);
        unit = "h";
    }
}

platform::SystemTime AddSecondsToClock(const platform::SystemTime& time, int32_t seconds) {
    platform::SystemTime out = time;
    int32_t minutes = time.minute + seconds % 3600 / 60;
    int32_t hour = (time.hour + seconds / 3600) % 24;
    // Two minute values below 60 add up to at most 118, so one carry is enough. 23:50 plus 900 s
    // gives 65 minutes, which becomes 00:05.
    if (minutes > 59) {
        hour = (hour + 1) % 24;
        minutes %= 60;
    }
    out.hour = uint16_t(hour);
    out.minute = uint16_t(minutes);
    return out;
}

const std::map<int32_t, ManeuverImage>& ManeuverImageTable() {
    // Built on the first call and kept for the whole run, so references and iterators into it stay
    // valid.
    static const std::map<int32_t, ManeuverImage> table = MakeTable();
    return table;
}

int32_t ManeuverImageCode(const RouteProgress& progress) {
    if (progress.mode == kOffRoadMode) {
        const int32_t b = progress.bearing;
        if (b < 0) return 0;
        // Rounds to the nearest of eight 45-degree sectors in integer arithmetic: 22 gives 200, 23
        // gives 201, and 338 reaches sector 8, which the remainder wraps back to 200.
        return 200 + (2 * b + 45) / 90 % 8;
    }
    if (progress.mode != kGraphMode || progress.nextValid == 0) return 1;
    const ManeuverInfo& next = progress.next;
    int32_t announce = 400;
    // The announcement distance depends on the leg's length: a 2500 m leg on a main road gives
    // 2000, the same leg elsewhere 600, and a leg of 600 m or less keeps 400.
    if (next.mainRoad != 0 && next.legM > 2000) {
        announce = 2000;
    } else if (next.legM > 600) {
        announce = 600;
    }
    // Code 16 is exempt from the distance test and so gets past this line however far away it is.
    if (next.distanceM > announce && next.code != 16) return 1;
    // Tested after the distance check, so the second manoeuvre's code can replace the next one's
    // only once the next one is due.
    if (progress.secondValid != 0 && progress.second.code >= 3 && progress.second.code <= 10) {
        return progress.second.code;
    }
    return next.code;
}

// Each arrow under a number of its own, so that a holder never gives back a
// reference of another.
class NaviArrowStore : public KeyedStore<int32_t, Bitmap>, public BitmapLender {
public:
    NaviArrowStore() : KeyedStore(nullptr, false) {}

    // The owned bitmap of handle as a handle lent by this store; a handle
    // that owns nothing comes back as it is.
    BitmapHandle Lend(BitmapHandle handle) {
        Bitmap* bitmap = handle.Detach();
        if (bitmap == nullptr) return handle;
        const int32_t key = ++lent_;
        Put(key, bitmap);
        return BitmapHandle(bitmap, BitmapKey{key, {}, {}}, this);
    }

    // Lend fills only the id of the key, so the id alone finds the bitmap again.
    void AddRef(const BitmapKey& key, Bitmap* bitmap) override {
        KeyedStore::AddRef(key.id, bitmap);
    }
    void Release(const BitmapKey& key, Bitmap* bitmap) override {
        KeyedStore::Release(key.id, bitmap);
    }

private:
    int32_t lent_ = 0;
};

NaviInfoModel::NaviInfoModel(std::unique_ptr<RouteTracker> tracker, NaviEnvironment* env)
    : tracker_(std::move(tracker)), env_(env), arrows_(new NaviArrowStore) {
    texts_[kTextManeuverDistance] = "--";
    texts_[kTextViaDistance] = "--";
    texts_[kTextViaTime] = "--:--";
    if (env_ != nullptr) {
        // The unit texts must be loaded before the first SetDistance below, which copies them into
        // the unit slots.
        texts_[kTextKilometre] = env_->Text(kUiTextKilometre);
        texts_[kTextMetre] = env_->Text(kUiTextMetre);
        texts_[kTextExtra] = env_->Text(kUiTextExtra);
    }
    if (tracker_ != nullptr) tracker_->ResetProgress(progress_);
    SetDistance(kTextDestinationDistance, progress_.destinationM);
    SetTime(kTextDestinationTime, progress_.destinationS);
    // Starting 5 m under the initial distance means a gain of more than 5 m is needed before an
    // update counts as approaching: from 1000 m the minimum is 995, and 996 still counts as moving
    // away.
    minimumM_ = currentM_ = progress_.destinationM - 5;
}

void NaviInfoModel::SetDistance(int32_t index, int32_t metres) {
    // Relies on NaviText placing each unit directly after its number; SetTime does the same.
    FormatDistance(metres, texts_[kTextKilometre], texts_[kTextMetre], texts_[size_t(index)],
                   texts_[size_t(index) + 1]);
}

void NaviInfoModel::SetTime(int32_t index, int32_t seconds) {
    FormatTime(seconds, texts_[size_t(index)], texts_[size_t(index) + 1]);
}

void NaviInfoModel::Update(int32_t longitude, int32_t latitude, int32_t /*speedKmh*/,
                           int32_t heading) {
    if (tracker_ == nullptr) return;
    const double lon = double(float(longitude) * 1e-6f);
    const double lat = double(float(latitude) * 1e-6f);
    tracker_->Update(lon, lat, heading, progress_);
    if (progress_.nextValid != 0) {
        SetDistance(kTextManeuverDistance, progress_.next.distanceM);
    } else {
        // Both slots are emptied so that the previous manoeuvre's distance does not stay on
        // display.
        texts_[kTextManeuverDistance].clear();
        texts_[kTextManeuverUnit].clear();
    }
    SetDistance(kTextViaDistance, progress_.viaPointM);
    SetDistance(kTextDestinationDistance, progress_.destinationM);
    SetTime(kTextDestinationTime, progress_.destinationS);
    SetTime(kTextViaTime, progress_.viaPointS);

    const int32_t d = progress_.destinationM;
    currentM_ = d;
    // Measured against the smallest distance so far, not the previous update. With a minimum of
    // 500, readings of 520 and then 510 both count as moving away, and so does standing still at
    // 500.
    movingAway_ = d >= minimumM_ ? 1 : 0;
    if (d < minimumM_) {
        stalled_ = 0;
        minimumM_ = d;
    } else if (tracker_->Kind().routeType != kOffRoadType) {
        ++stalled_;
    }

    if (env_ != nullptr && env_->GpsClockSet()) {
        platform::SystemTime now;
        env_->GpsZoneTime(now);
        // Arrival times are worked out afresh from the current zone time on each update, so they
        // shift when the remaining time does not fall with the clock.
        const platform::SystemTime dest = AddSecondsToClock(now, progress_.destinationS);
        const platform::SystemTime via = AddSecondsToClock(now, progress_.viaPointS);
        texts_[kTextDestinationArrival] = Printf("%d:%02d", dest.hour, dest.minute);
        texts_[kTextViaArrival] = Printf("%d:%02d", via.hour, via.minute);
    } else {
        texts_[kTextDestinationArrival] = "--:--:--";
        texts_[kTextViaArrival] = "--:--:--";
    }
}

NaviInfoModel::~NaviInfoModel() {
    // Comes before Abandon so that the model's own references go back while the store is certain
    // to exist; the members themselves are destroyed only after this body.
    ClearImages();
    arrows_->Abandon();
}

void NaviInfoModel::ClearImages() {
    small_.Release();
    small_ = BitmapHandle();
    smallId_ = 0;
    large_.Release();
    large_ = BitmapHandle();
    largeId_ = 0;
}

void NaviInfoModel::GetManeuverImage(BitmapHandle& out, bool large) {
    out.Release();
    out = BitmapHandle();
    const auto& table = ManeuverImageTable();
    const auto row = table.find(ManeuverImageCode(progress_));
    // A code without a row, such as 0 for a negative bearing, drops both cached sizes and leaves
    // the caller's handle empty.
    if (row == table.end()) {
        ClearImages();
        return;
    }
    const int32_t id = large ? row->second.large : row->second.small;
    BitmapHandle& kept = large ? large_ : small_;
    int32_t& keptId = large ? largeId_ : smallId_;
    // An empty cache asks for the image again even under the same id, so an image that was not
    // available is retried on the next call.
    if (keptId != id || kept.IsEmpty()) {
        BitmapHandle loaded;
        if (env_ != nullptr) env_->Image(loaded, id);
        if (!loaded.IsEmpty() && row->second.noMirror == 0 && progress_.nextValid != 0 &&
            progress_.next.side == kSideLeft) {
            // The copy has to be made before the loaded handle is released, because it reads that
            // bitmap's pixels.
            std::unique_ptr<Bitmap> mirrored = MirroredCopy(*loaded.Get());
            loaded.Release();
            loaded = BitmapHandle(mirrored.release(), true);
        }
        kept.Release();
        kept = arrows_->Lend(std::move(loaded));
        keptId = kept.IsEmpty() ? 0 : id;
    }
    // Every kept arrow is lent (by the skin or by the model's store): the
    // caller's handle counts a reference of its own.
    if (!kept.IsEmpty()) out.Assign(kept);
}

int32_t NaviInfoModel::GetRouteDistance(double& longitude, double& latitude) const {
    // Without a tracker the arguments stay as the caller passed them, so check for -1 before using
    // the point.
    if (tracker_ == nullptr) return -1;
    return tracker_->GetRouteDistance(longitude, latitude);
}

int32_t NaviInfoModel::GetRoadDistance(double& longitude, double& latitude) const {
    if (tracker_ == nullptr) return -1;
    return tracker_->GetRoadDistance(longitude, latitude);
}

int32_t NaviInfoModel::GetViaPointsAhead() const {
    if (tracker_ == nullptr) return 0;
    // Counted from the stored progress, so the answer is as old as the last Update.
    return tracker_->LegsAhead(progress_);
}
