// Port discovery over ports that the test scripts: each port name has a
// behaviour (NMEA at one rate and noise at the others, silence, a slow
// trickle), and the probers' threads read them as they would a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NmeaTestSentences.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "gps/GpsComponentFactory.h"
#include "gps/GpsPortProber.h"
#include "gps/GpsPortSearch.h"
#include "gps/GpsReceiver.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "support/TempDeviceRoot.h"

namespace {

// Two seconds of a receiver, repeated as long as a port is read.
std::string NmeaStream() {
    std::string s;
    for (int i = 0; i < 2; ++i) {
        s += Sentence(kGgaBody) + "\r\n" + Sentence(kRmcBody) + "\r\n" + Sentence(kGsaBody) +
             "\r\n" + Sentence(kVtgBody) + "\r\n";
    }
    return s;
}

struct PortBehaviour {
    enum Kind { Nmea, Silent, Trickle } kind = Nmea;
    // Nmea: the rate at which the port speaks NMEA; noise at the others.
    int32_t rate = 4800;
    // Trickle: bytes per read and the time each read takes.
    std::string trickle;
    uint32_t readMs = 0;
    // The rate cannot be set (a driver's port).
    bool fixedRate = false;
    // Noise received at the previous rate that the line holds after each
    // change of rate, until it is read or purged.
    size_t backlog = 0;
};

PortBehaviour Speaks(int32_t rate) {
    PortBehaviour b;
    b.rate = rate;
    return b;
}
PortBehaviour Silent() {
    PortBehaviour b;
    b.kind = PortBehaviour::Silent;
    return b;
}
PortBehaviour Trickle(std::string bytes, uint32_t readMs) {
    PortBehaviour b;
    b.kind = PortBehaviour::Trickle;
    b.trickle = std::move(bytes);
    b.readMs = readMs;
    return b;
}
PortBehaviour Backlogged(int32_t rate, size_t bytes) {
    PortBehaviour b = Speaks(rate);
    b.backlog = bytes;
    return b;
}
PortBehaviour FixedRate() {
    PortBehaviour b;
    b.rate = 0;
    b.fixedRate = true;
    return b;
}

// What the ports saw, shared by all their threads.
struct PortLog {
    std::mutex lock;
    std::vector<std::string> opened;
    std::map<std::string, std::vector<int32_t>> rates;
    std::map<std::string, int> reads;

    std::vector<int32_t> Rates(const std::string& name) {
        std::lock_guard<std::mutex> hold(lock);
        return rates[name];
    }
};

class FakePort : public platform::SerialPort {
public:
    FakePort(std::string name, PortBehaviour behaviour, PortLog& log)
        : name_(std::move(name)), b_(std::move(behaviour)), log_(log) {}

    int Read(uint8_t* buffer, int size, const std::function<bool()>&) override {
        {
            std::lock_guard<std::mutex> hold(log_.lock);
            ++log_.reads[name_];
        }
        if (!held_.empty()) {
            const int n = std::min(size, int(held_.size()));
            std::copy_n(held_.begin(), n, buffer);
            held_.erase(0, size_t(n));
            return n;
        }
        if (b_.kind == PortBehaviour::Silent) return 0;
        if (b_.readMs > 0) platform::CurrentClock().Sleep(b_.readMs);
        std::string bytes;
        if (b_.kind == PortBehaviour::Trickle) {
            bytes = b_.trickle;
        } else if (rate_ == b_.rate) {
            static const std::string stream = NmeaStream();
            for (int i = 0; i < size; ++i) bytes += stream[(offset_ + i) % stream.size()];
            offset_ += size;
        } else {
            // What a receiver looks like at the wrong speed.
            bytes.assign(size_t(size), '\xF3');
        }
        const int n = std::min(size, int(bytes.size()));
        std::copy_n(bytes.begin(), n, buffer);
        return n;
    }
    bool SetRate(int32_t baud) override {
        std::lock_guard<std::mutex> hold(log_.lock);
        log_.rates[name_].push_back(baud);
        if (b_.fixedRate) return false;
        rate_ = baud;
        held_.assign(b_.backlog, '\xF3');
        return true;
    }
    bool SetReadTimeout(uint32_t) override { return true; }
    bool Purge() override {
        held_.clear();
        return true;
    }

private:
    std::string name_;
    PortBehaviour b_;
    PortLog& log_;
    int32_t rate_ = 0;
    size_t offset_ = 0;
    std::string held_;
};

// The named ports exist; every other name has no device.
class ScopedFakePorts {
public:
    ScopedFakePorts(std::map<std::string, PortBehaviour> ports, PortLog& log) {
        platform::SetSerialOpener(
            [ports, &log](std::string_view name,
                          int32_t& error) -> std::unique_ptr<platform::SerialPort> {
                {
                    std::lock_guard<std::mutex> hold(log.lock);
                    log.opened.emplace_back(name);
                }
                auto it = ports.find(std::string(name));
                if (it == ports.end()) {
                    error = platform::kSerialNoDevice;
                    return nullptr;
                }
                return std::make_unique<FakePort>(it->first, it->second, log);
            });
    }
    ~ScopedFakePorts() { platform::SetSerialOpener({}); }
};

// Time that stands still: the 1000 ms after an open and the attempts'
// time-outs pass in no time, so that only the bytes decide.
class FrozenClock : public platform::Clock {
public:
    uint32_t TickMs() override { return 50000; }
    int64_t UtcMs() override { return 0; }
    void Sleep(uint32_t) override {}
};

class SearchCodeLog : public GpsPortSearchListener {
public:
    void OnGpsPortSearch(GpsReceiver&, PortSearchCode code) override { codes.push_back(int(code)); }
    std::vector<int> codes;
};

class PortSearchTest : public ::testing::Test {
protected:
    PortSearchTest() : scopedClock_(clock_) {
        settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
        receiver_ = std::make_unique<GpsReceiver>(settings_, timers_);
        receiver_->AddPortSearchListener(&codes_);
    }

    // Runs the receiver's updates until the search ends (code 1 or 2).
    void RunSearch() {
        receiver_->StartPortSearch();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto ended = [&] {
            return !codes_.codes.empty() && (codes_.codes.back() == 1 || codes_.codes.back() == 2);
        };
        while (!ended() && std::chrono::steady_clock::now() < deadline) {
            receiver_->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(ended()) << "the search did not end";
    }

    TempDeviceRoot root_;
    FrozenClock clock_;
    platform::ScopedClock scopedClock_;
    PortLog log_;
    SettingsStore settings_{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    TimerQueue timers_;
    SearchCodeLog codes_;
    std::unique_ptr<GpsReceiver> receiver_;
};

TEST_F(PortSearchTest, NmeaAt4800OnCom2IsFoundByTheQuickSearchAfterTheFasterSpeeds) {
    ScopedFakePorts ports({{"COM2:", Speaks(4800)}}, log_);
    RunSearch();
    EXPECT_EQ((std::vector<int>{0, 1}), codes_.codes);
    EXPECT_EQ("COM2:", receiver_->GetPortName());
    EXPECT_EQ(4800, receiver_->GetPortSpeed());
    EXPECT_TRUE(receiver_->QuickSearchNext());
    EXPECT_EQ((std::vector<int32_t>{57600, 38400, 9600, 4800}), log_.Rates("COM2:"));
    // The settings are the caller's to change.
    EXPECT_EQ("COM1:", settings_.GetString(SettingSection::Gps, SettingKey::GpsPort));
    // FindGpsPort tried the configured port and "COM7:" first; then the
    // round of COM1, COM2 and COM7, and COM8 alone after it.
    ASSERT_EQ(6u, log_.opened.size());
    EXPECT_EQ((std::vector<std::string>{"COM1:", "COM7:"}),
              std::vector<std::string>(log_.opened.begin(), log_.opened.begin() + 2));
    std::vector<std::string> round(log_.opened.begin() + 2, log_.opened.begin() + 5);
    std::sort(round.begin(), round.end());
    EXPECT_EQ((std::vector<std::string>{"COM1:", "COM2:", "COM7:"}), round);
    EXPECT_EQ("COM8:", log_.opened[5]);
}

TEST_F(PortSearchTest, APortOutsideTheQuickListIsFoundByTheFullSearchThatFollowsAtOnce) {
    ScopedFakePorts ports({{"COM5:", Speaks(9600)}}, log_);
    RunSearch();
    EXPECT_EQ((std::vector<int>{0, 0, 1}), codes_.codes);
    EXPECT_EQ("COM5:", receiver_->GetPortName());
    EXPECT_EQ(9600, receiver_->GetPortSpeed());
    // From the fastest down to the first that speaks.
    EXPECT_EQ((std::vector<int32_t>{115200, 57600, 38400, 19200, 14400, 9600}), log_.Rates("COM5:"))
        << "28800 is not a rate the port may be set to";
    EXPECT_TRUE(receiver_->QuickSearchNext());
}

TEST_F(PortSearchTest, NothingFoundIsToldOnlyAfterTheFullSearchAndTheNextSearchStartsFull) {
    ScopedFakePorts ports({{"COM4:", Silent()}}, log_);
    RunSearch();
    EXPECT_EQ((std::vector<int>{0, 0, 2}), codes_.codes);
    EXPECT_FALSE(receiver_->QuickSearchNext());
    // A silent port is read twice (two attempts) at every speed; 28800 is
    // not set but still read at.
    EXPECT_EQ((std::vector<int32_t>{115200, 57600, 38400, 19200, 14400, 9600, 4800, 2400}),
              log_.Rates("COM4:"));
    EXPECT_EQ(18, log_.reads["COM4:"]);
    EXPECT_EQ("COM1:", receiver_->GetPortName());
}

TEST_F(PortSearchTest, OfTwoSpeakingPortsTheSmallerNameWins) {
    ScopedFakePorts ports({{"COM7:", Speaks(9600)}, {"COM2:", Speaks(2400)}}, log_);
    settings_.SetString(SettingSection::Gps, SettingKey::GpsPort, "COM9:");
    // FindGpsPort's "COM7:" step would take COM7 at once: its speed is 57600.
    RunSearch();
    EXPECT_EQ("COM2:", receiver_->GetPortName());
    EXPECT_EQ(2400, receiver_->GetPortSpeed());
}

TEST_F(PortSearchTest, CancelStopsTheProbersAndWithoutASearchDoesNothing) {
    receiver_->CancelPortSearch();
    EXPECT_TRUE(codes_.codes.empty());
    ScopedFakePorts ports({{"COM1:", Silent()}, {"COM2:", Silent()}}, log_);
    receiver_->StartPortSearch();
    ASSERT_NE(nullptr, receiver_->PortDetector());
    receiver_->CancelPortSearch();
    EXPECT_EQ(nullptr, receiver_->PortDetector());
    EXPECT_EQ((std::vector<int>{0, 3}), codes_.codes);
    EXPECT_TRUE(receiver_->QuickSearchNext());
    // The round's end, queued by the stopped probers, changes nothing.
    receiver_->Update();
    EXPECT_EQ((std::vector<int>{0, 3}), codes_.codes);
}

TEST_F(PortSearchTest, FindGpsPortKeepsAWorkingConfiguredPortAndTakesCom7Otherwise) {
    {
        ScopedFakePorts ports({{"COM3:", Speaks(4800)}}, log_);
        settings_.SetString(SettingSection::Gps, SettingKey::GpsPort, "COM3:");
        settings_.SetInt(SettingSection::Gps, SettingKey::GpsPortSpeed, 4800);
        EXPECT_TRUE(FindGpsPort(*receiver_));
        EXPECT_EQ(std::vector<std::string>{"COM3:"}, log_.opened);
    }
    {
        ScopedFakePorts ports({{"COM7:", Speaks(57600)}}, log_);
        EXPECT_TRUE(FindGpsPort(*receiver_));
        EXPECT_EQ("COM7:", receiver_->GetPortName());
        EXPECT_EQ(57600, receiver_->GetPortSpeed());
        EXPECT_EQ("COM7:", settings_.GetString(SettingSection::Gps, SettingKey::GpsPort));
        EXPECT_EQ(57600, settings_.GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed));
    }
    {
        ScopedFakePorts ports({}, log_);
        EXPECT_FALSE(FindGpsPort(*receiver_));
        EXPECT_EQ("COM7:", settings_.GetString(SettingSection::Gps, SettingKey::GpsPort));
    }
}

// One prober on its own, with time run by hand.
struct ProbeCase {
    const char* name;
    PortBehaviour port;
    std::vector<int32_t> speeds;
    int32_t code;
    std::vector<int32_t> found;
    std::vector<int32_t> ratesTried;
    int reads;
};

TEST(PortProber, AttemptsEndOnEmptyReadsTimeOutsAndMatches) {
    const std::string noise(10, '\xF3');
    // 60 bytes around the end of the first sentence.
    const std::string boundary = NmeaStream().substr(Sentence(kGgaBody).size() - 20, 60);
    const ProbeCase cases[] = {
        {"silent: every attempt ends at once, every speed is tried",
         Silent(),
         {4800, 9600},
         -3,
         {},
         {9600, 4800},
         4},
        {"a slow trickle times out: both attempts run, no further speed",
         Trickle(noise, 500),
         {4800, 9600},
         -4,
         {},
         {9600},
         18},
        {"a slow trickle of NMEA still matches after its time-out",
         Trickle(boundary, 1500),
         {4800, 9600},
         0,
         {9600},
         {9600},
         3},
        {"a rate that cannot be set counts as 4800", FixedRate(), {9600}, 0, {4800}, {9600}, 1},
        {"noise held from the previous rate is thrown away: it would fill both attempts",
         Backlogged(4800, 2000),
         {4800, 9600},
         0,
         {4800},
         {9600, 4800},
         3},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ManualClock clock;
        platform::ScopedClock scoped(clock);
        PortLog log;
        ScopedFakePorts ports({{"COM4:", c.port}}, log);
        NumberedCollection<SentenceTemplate> templates;
        templates.Add(new NmeaStartTemplate);
        SerialPortProber prober(std::move(templates), 4000, 4000, 2);
        prober.Configure("COM4:", c.speeds, 0);
        prober.Probe();
        EXPECT_EQ(c.code, prober.ResultCode());
        EXPECT_EQ(c.found, prober.FoundSpeeds());
        EXPECT_EQ(c.ratesTried, log.Rates("COM4:"));
        EXPECT_EQ(c.reads, log.reads["COM4:"]);
        EXPECT_GE(clock.SleptMs(), 1000u) << "the wait after opening";
    }
}

TEST(PortProber, APortThatCannotBeOpenedReportsItsNameAndTheSystemError) {
    PortLog log;
    ScopedFakePorts ports({}, log);
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    NumberedCollection<SentenceTemplate> templates;
    templates.Add(new NmeaStartTemplate);
    SerialPortProber prober(std::move(templates), 4000, 4000, 2);
    prober.Configure("COM6:", {4800}, 0);
    prober.Probe();
    EXPECT_EQ(-3, prober.ResultCode());
    EXPECT_EQ("Blad otwarcia portu COM6:", prober.JoinedErrors());
    EXPECT_EQ(platform::kSerialNoDevice, prober.SystemError());
    EXPECT_EQ(0u, clock.SleptMs());
}

TEST(PortSearchRounds, PortsAreProbedInGroupsOfThreeInNameOrder) {
    FrozenClock clock;
    platform::ScopedClock scoped(clock);
    PortLog log;
    ScopedFakePorts ports({}, log);
    GpsDetectionFactory factory;
    // Last, so that its probers are joined before what they use goes.
    GpsPortSearch search;
    search.SetDetector(new GpsPortDetector(&factory, false), true);
    ASSERT_TRUE(search.Start({"COM4:", "COM1:", "COM2:", "COM3:"}, {4800}, 0));
    EXPECT_EQ((std::vector<std::set<std::string>>{{"COM1:", "COM2:", "COM3:"}, {"COM4:"}}),
              search.Groups());
    PortProbeResults first;
    first["COM1:"].foundSpeeds = {4800};
    EXPECT_FALSE(search.OnRoundDone(first));
    PortProbeResults second;
    second["COM1:"].foundSpeeds = {9600};
    EXPECT_TRUE(search.OnRoundDone(second));
    EXPECT_EQ(std::vector<int32_t>{9600}, search.GetResults().at("COM1:").foundSpeeds)
        << "a later result for a port replaces the earlier";
}

}  // namespace
