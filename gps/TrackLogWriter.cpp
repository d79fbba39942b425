#include "gps/TrackLogWriter.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "gps/GpsLogFile.h"
#include "gps/NmeaLogFile.h"
#include "platform/clock.h"

namespace {

// The sentence (from its '$' on) is a `type` ("GGA", "RMC") of any talker:
// "$GPRMC" of a GPS receiver as well as "$GNRMC" of one that combines
// systems; a maker's own "$P..." is none.
bool IsSentenceOf(std::string_view text, std::string_view type) {
    const size_t start = text.find('$');
    if (start == std::string_view::npos || text.size() - start < 6) return false;
    const std::string_view head = text.substr(start, 6);
    return head[1] >= 'A' && head[1] <= 'Z' && head[1] != 'P' && head[2] >= 'A' && head[2] <= 'Z' &&
           head.substr(3) == type;
}

// Field i of the sentence: the texts between ',' and '*' separators, field 0
// being the sentence name.
std::vector<std::string_view> Fields(std::string_view sentence) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i <= sentence.size(); ++i) {
        if (i == sentence.size() || sentence[i] == ',' || sentence[i] == '*') {
            fields.push_back(sentence.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

bool ParseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end != text.data() && std::isfinite(out);
}

bool TwoDigits(std::string_view text, size_t at, uint8_t& out) {
    if (text.size() < at + 2 || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
        text[at + 1] > '9')
        return false;
    out = uint8_t((text[at] - '0') * 10 + (text[at + 1] - '0'));
    return true;
}

bool ParseTime(std::string_view text, GpsLogRecord& r) {
    uint8_t h = 0;
    uint8_t m = 0;
    uint8_t s = 0;
    if (!TwoDigits(text, 0, h) || !TwoDigits(text, 2, m) || !TwoDigits(text, 4, s)) return false;
    r.hours = h;
    r.minutes = m;
    r.seconds = s;
    return true;
}

// ddmm.mmmm or dddmm.mmmm as millionths of a degree, every step in single
// precision as the recorder always did.
bool ParseCoordinate(std::string_view text, int32_t& out) {
    double number = 0;
    if (!ParseNumber(text, number)) return false;
    const float v = float(number);
    const float degrees = std::trunc(v * 0.01f);
    const float value = (v - degrees * 100.0f) * 0.016666668f + degrees;
    const float scaled = value * 1000000.0f + 0.5f;
    // Beyond 32 bits the text is no coordinate.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return false;
    out = int32_t(scaled);
    return true;
}

template <typename T>
bool ParseTruncated(std::string_view text, double factor, T& out) {
    double number = 0;
    if (!ParseNumber(text, number)) return false;
    const double value = std::trunc(number * factor);
    if (value < double(std::numeric_limits<T>::min()) ||
        value > double(std::numeric_limits<T>::max()))
        return false;
    out = T(value);
    return true;
}

}  // namespace

bool ParseLogSentence(std::string_view sentence, bool rmc, GpsLogRecord& r) {
    const std::vector<std::string_view> f = Fields(sentence);
    auto field = [&](size_t i) { return i < f.size() ? f[i] : std::string_view(); };
    if (!ParseTime(field(1), r)) return false;
    size_t at = 2;
    if (rmc) {
        if (field(2).empty() || field(2)[0] == 'V') return false;
        at = 3;
    }
    if (!ParseCoordinate(field(at), r.y)) return false;
    if (field(at + 1) == "S") r.y = -r.y;
    if (!ParseCoordinate(field(at + 2), r.x)) return false;
    if (field(at + 3) == "W") r.x = -r.x;
    if (!rmc) {
        if (field(6).empty() || field(6)[0] == '0') return false;
        return ParseTruncated(field(9), 1.0, r.altitude);
    }
    // Speed in knots to km/h, in single precision. A receiver may leave
    // speed and course empty while it has a position (many do so standing
    // still): the fix is kept, with no speed and the course unknown.
    double knots = 0;
    if (field(7).empty()) {
        r.speed = 0;
    } else {
        if (!ParseNumber(field(7), knots)) return false;
        const float kmh = std::trunc(float(knots) * 1.852f);
        if (!(kmh >= 0 && kmh <= 65535)) return false;
        r.speed = uint16_t(kmh);
    }
    if (field(8).empty())
        r.course = GpsLogRecord::kUnknownCourse;
    else if (!ParseTruncated(field(8), 1.0, r.course))
        return false;
    const std::string_view date = field(9);
    uint8_t day = 0;
    uint8_t month = 0;
    uint8_t year = 0;
    if (!TwoDigits(date, 0, day) || !TwoDigits(date, 2, month) || !TwoDigits(date, 4, year))
        return false;
    r.day = day;
    r.month = month;
    r.year = uint16_t(2000 + year);
    return true;
}

TrackLogWriter::TrackLogWriter(TimerQueue* timers, std::function<std::string()> nextPath)
    : timers_(timers), nextPath_(std::move(nextPath)) {}

TrackLogWriter::~TrackLogWriter() { Close(); }

bool TrackLogWriter::Open(const std::string& path, int type, int filterFlags) {
    Close();
    paths_.clear();
    if (type == kNmeaLog) {
        auto nmea = std::make_unique<NmeaLogFile>();
        if (!nmea->Create(path)) return false;
        nmea_ = std::move(nmea);
    } else {
        auto track = std::make_unique<GpsLogFile>();
        if (!track->Open(path)) return false;
        track_ = std::move(track);
    }
    paths_.push_back(path);
    filter_.Reset(filterFlags);
    current_ = GpsLogRecord();
    current_.x = current_.y = TrackLogFilter::kNoPosition;
    if (timers_) timers_->Start(this, kPeriodMs);
    return true;
}

void TrackLogWriter::Queue(std::string_view sentence) {
    const uint32_t tick = GetTickCountMs();
    ScopedCriticalSection hold(lock_);
    queue_.push_back({std::string(sentence), tick});
}

void TrackLogWriter::OnTimer() {
    std::vector<Pending> taken;
    {
        ScopedCriticalSection hold(lock_);
        taken.swap(queue_);
    }
    for (const Pending& p : taken) Process(p);
}

void TrackLogWriter::Process(const Pending& p) {
    if (IsSentenceOf(p.text, "GGA")) {
        ParseLogSentence(p.text, false, current_);
        if (nmea_) nmea_->Append(p.text);
    } else if (IsSentenceOf(p.text, "RMC")) {
        if (nmea_) nmea_->Append(p.text);
        if (track_ && ParseLogSentence(p.text, true, current_) &&
            filter_.ShouldLog(current_, p.tick))
            Store();
    }
}

void TrackLogWriter::Store() {
    if (track_->Append(current_) == 1 || !track_->IsFull()) return;
    // The log is full: finish it and go on in the next one.
    track_->Close();
    const std::string next = nextPath_ ? nextPath_() : std::string();
    if (next.empty() || !track_->Open(next)) return;
    paths_.push_back(next);
    track_->Append(current_);
}

void TrackLogWriter::Close() {
    if (!track_ && !nmea_) return;
    if (timers_) timers_->Stop(this);
    OnTimer();
    if (track_) track_->Close();
    if (nmea_) nmea_->Close();
    track_.reset();
    nmea_.reset();
}
