/*
 * Covers the path of a log line: a channel filters it by level, puts the chosen prefixes in front
 * and hands it to its outputs. The manager creates channels by name, owns the registered outputs
 * and connects the two by routing rules. It is shared by the whole process, so tests that shut it
 * down run in a child process, and the others use names of their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/LogChannel.h"
#include "base/LogManager.h"

namespace {

// Keeps the finished lines, prefixes included, and counts flushes, so tests can see exactly what a
// channel sent.
class RecordingOutput : public LogOutput {
public:
    void Write(const std::string& line) override { lines.push_back(line); }
    void Flush() override { ++flushes; }
    std::vector<std::string> lines;
    int flushes = 0;
};

// A fixed time with one-digit parts, which shows that the stamp pads them with zeros.
const DateTime kWhen(2013, 2, 3, 4, 5, 6);

TEST(LogChannelTest, PrefixesForEveryFlagCombination) {
    struct Case {
        int flags;
        std::string expected;
    };
    const Case cases[] = {
        {0, "text"},
        {1, "GPS    text"},
        {2, "03.02.2013 - 04:05:06 text"},
        {3, "03.02.2013 - 04:05:06 GPS    text"},
        {4, "<Warning> text"},
        {5, "<Warning> GPS    text"},
        {6, "<Warning> 03.02.2013 - 04:05:06 text"},
        {7, "<Warning> 03.02.2013 - 04:05:06 GPS    text"},
    };
    // The flags are bits: 1 adds the name, 2 the time and 4 the level. The order in the line is
    // always level, time, name, so 5 gives "<Warning> GPS    text".
    LogChannel channel("GPS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        channel.SetFlags(c.flags);
        EXPECT_EQ(channel.FormatLine(kLogWarning, "text", kWhen), c.expected);
    }
}

TEST(LogChannelTest, LevelWordsAndNames) {
    const char* const words[] = {"<Always> ", "<Fatal > ", "<Error > ", "<Warning> ",
                                 "<Info  > ", "<Debug > ", "<Trace > ", "<Notice> "};
    LogChannel channel("x");
    channel.SetFlags(kLogPrefixLevel);
    for (int level = 0; level < 8; ++level) {
        EXPECT_EQ(channel.FormatLine(level, "t", kWhen), std::string(words[level]) + "t");
    }
    // Levels outside 0 to 7 get an empty word instead of reading past the table.
    EXPECT_EQ(channel.FormatLine(9, "t", kWhen), "<> t");
    EXPECT_EQ(channel.FormatLine(-1, "t", kWhen), "<> t");

    // Names are padded to six characters and followed by one space. "GPS" gets four spaces in all
    // and an empty name gives seven.
    LogChannel six("SIXSIX"), nine("NINELONGG"), empty("");
    for (LogChannel* c : {&six, &nine, &empty}) c->SetFlags(kLogPrefixName);
    EXPECT_EQ(six.FormatLine(5, "t", kWhen), "SIXSIX t");
    EXPECT_EQ(nine.FormatLine(5, "t", kWhen), "NINELONGG t");  // not cut
    EXPECT_EQ(empty.FormatLine(5, "t", kWhen), "       t");

    // Wide numbers keep their digits.
    LogChannel stamp("s");
    stamp.SetFlags(kLogPrefixTime);
    EXPECT_EQ(stamp.FormatLine(5, "", DateTime(2024, 12, 31, 23, 59, 58)),
              "31.12.2024 - 23:59:58 ");
}

TEST(LogChannelTest, ThresholdAndOutputs) {
    RecordingOutput out;
    LogChannel channel("c");
    channel.AddOutput(&out);
    channel.AddOutput(&out);  // no second copy
    // A line passes when its level is not above the threshold. Trace is 6 and Notice is 7, so both
    // are over the starting threshold of 5.
    channel.WriteAtLevel(kLogTrace, "dropped");
    channel.WriteAtLevel(kLogNotice, "dropped");
    channel.Write("default level passes");
    channel.WriteAtLevel(kLogAlways, "always");
    ASSERT_EQ(out.lines.size(), 2u);
    // No prefix here: a channel built directly starts without flags, while those from the manager
    // start with 7.
    EXPECT_EQ(out.lines[0], "default level passes");
    EXPECT_EQ(out.lines[1], "always");

    channel.SetThreshold(7);
    channel.WriteAtLevel(kLogNotice, "now it passes");
    EXPECT_EQ(out.lines.back(), "now it passes");

    // A disabled output is skipped on writes but still flushed.
    out.disabled = true;
    channel.Write("skipped");
    EXPECT_EQ(out.lines.size(), 3u);
    channel.FlushOutputs();
    EXPECT_EQ(out.flushes, 1);

    // Writing with no output attached has no visible effect.
    LogChannel silent("silent");
    silent.SetFlags(7);
    silent.Write("goes nowhere");
}

TEST(LogChannelTest, StreamStyleLinesPassTheSameFilter) {
    RecordingOutput out;
    CriticalSection lock;
    out.lock = &lock;
    LogChannel channel("AUTO_ZOOMER");
    channel.AddOutput(&out);
    // The parts collect in the channel and become one line at FlushPending, which uses the default
    // level.
    channel.AppendText("Setting normal zoom: ").AppendInt(-42).FlushPending();
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], "Setting normal zoom: -42");

    // Trace lies above the threshold, so the flush drops the line. It must still clear the
    // collected text, or "out zoom: 3" would turn up in front of "next".
    channel.SetDefaultLevel(kLogTrace);
    channel.AppendText("out zoom: ").AppendInt(3).FlushPending();
    EXPECT_EQ(out.lines.size(), 1u);  // filtered, and the pending text is gone
    channel.SetDefaultLevel(kLogDebug);
    channel.AppendText("next").FlushPending();
    EXPECT_EQ(out.lines.back(), "next");
}

TEST(LogManagerTest, ChannelsAreCreatedOnceWithTheDefaults) {
    LogManager& manager = LogManager::Instance();
    LogChannel* a = manager.GetChannel("TEST_ONCE");
    // Holds only while nothing else in the process has changed this channel, so the name must stay
    // unique to this test.
    EXPECT_EQ(a->GetThreshold(), 5);
    EXPECT_EQ(a->GetFlags(), 7);
    EXPECT_EQ(a->GetName(), "TEST_ONCE");
    a->SetFlags(0);
    a->SetThreshold(2);
    LogChannel* b = manager.GetChannel("TEST_ONCE");
    // The second request returns the same object with its changed settings; the defaults are not
    // applied again.
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->GetFlags(), 0);
    EXPECT_EQ(b->GetThreshold(), 2);
}

// Both sides must agree: the rule of an output lists channels, and the rule of a channel lists
// outputs. With the output set to all but TEST_CH, the line is blocked even though the channel
// allows everything.
TEST(LogManagerTest, RoutingRules) {
    LogManager& manager = LogManager::Instance();
    struct Case {
        int outputMode;
        std::vector<std::string> outputList;
        int channelMode;
        std::vector<std::string> channelList;
        bool routed;
    };
    const Case cases[] = {
        {LogManager::kRouteAll, {}, LogManager::kRouteAll, {}, true},
        {LogManager::kRouteNone, {}, LogManager::kRouteAll, {}, false},
        {LogManager::kRouteOnly, {"TEST_CH"}, LogManager::kRouteAll, {}, true},
        {LogManager::kRouteOnly, {"OTHER"}, LogManager::kRouteAll, {}, false},
        {LogManager::kRouteAllBut, {"TEST_CH"}, LogManager::kRouteAll, {}, false},
        {LogManager::kRouteAllBut, {"OTHER"}, LogManager::kRouteAll, {}, true},
        {LogManager::kRouteAll, {}, LogManager::kRouteOnly, {"TEST_OUT"}, true},
        {LogManager::kRouteAll, {}, LogManager::kRouteAllBut, {"TEST_OUT"}, false},
        {LogManager::kRouteAll, {}, 9, {}, false},  // unknown modes allow nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputMode << "/" << c.channelMode);
        manager.SetOutputRule("TEST_OUT", c.outputMode, c.outputList);
        manager.SetChannelRule("TEST_CH", c.channelMode, c.channelList);
        EXPECT_EQ(manager.IsRouted("TEST_CH", "TEST_OUT"), c.routed);
    }
    // The manager outlives this test, so the last case would otherwise keep blocking this pair.
    manager.SetOutputRule("TEST_OUT", LogManager::kRouteAll, {});
    manager.SetChannelRule("TEST_CH", LogManager::kRouteAll, {});
    // Names without a rule allow everything.
    EXPECT_TRUE(manager.IsRouted("NO_RULE", "NO_RULE_OUT"));
}

// Runs in a child process: it shuts the process-wide manager down, which
// would leave channel pointers held by other code dangling.
TEST(LogManagerTest, OutputsReachOnlyChannelsCreatedAfterThem) {
    auto scenario = [] {
        // Starts from an empty manager, whatever was registered in the process before.
        LogManager::Shutdown();
        LogManager& manager = LogManager::Instance();
        LogChannel* early = manager.GetChannel("EARLY");
        auto* out = new RecordingOutput;
        bool ok = manager.RegisterOutput("mem", out);
        auto* other = new RecordingOutput;
        ok = ok && !manager.RegisterOutput("mem", other);  // the name is taken
        // A refused output stays with the caller, who has to delete it. An accepted one belongs to
        // the manager, which deletes it at shutdown.
        delete other;
        // The rule has to be in place before the channel is created, because that is when the
        // channel gets its outputs.
        manager.SetChannelRule("BLOCKED", LogManager::kRouteNone, {});
        LogChannel* late = manager.GetChannel("LATE");
        LogChannel* blocked = manager.GetChannel("BLOCKED");
        for (LogChannel* c : {early, late, blocked}) {
            c->SetFlags(kLogPrefixName);
            c->Write("hello");
        }
        // Only LATE was created after the output and without a blocking rule. This must be checked
        // before the shutdown, which deletes the output.
        ok = ok && out->lines == std::vector<std::string>{"LATE   hello"};

        // After a shutdown a new, empty manager starts.
        LogManager::Shutdown();
        LogChannel* fresh = LogManager::Instance().GetChannel("LATE");
        ok = ok && fresh->GetFlags() == 7;
        fresh->Write("nowhere");
        // The parent sees only the exit code, so all checks are gathered in ok.
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(scenario(), testing::ExitedWithCode(0), "");
}

// Code keeps channel pointers in statics for the life of the process: after a
// shutdown the same channel comes back from the next manager, fresh, and
// reaches the outputs registered after it was handed out again.
TEST(LogManagerTest, ChannelsHeldAcrossAShutdownStayUsable) {
    auto scenario = [] {
        LogManager::Shutdown();
        LogChannel* held = LogManager::Instance().GetChannel("HELD");
        // Moves the threshold off its default, so the check after the shutdown can tell that it
        // was reset.
        held->SetThreshold(kLogError);
        held->AppendText("left over");
        auto* first = new RecordingOutput;
        LogManager::Instance().RegisterOutput("mem", first);
        LogManager::Shutdown();  // deletes `first`

        bool ok = held->GetThreshold() == kLogDebug && held->GetFlags() == 7;
        held->AppendText("after").AppendInt(2);  // writes into no deleted output
        held->FlushPending();
        auto* second = new RecordingOutput;
        // Fetched again because the shutdown ended the earlier manager.
        LogManager& manager = LogManager::Instance();
        ok = ok && manager.RegisterOutput("mem", second);
        // The name must lead back to the very same object, or pointers kept in statics would log
        // to a channel nobody else uses.
        ok = ok && manager.GetChannel("HELD") == held;
        held->SetFlags(kLogPrefixName);
        held->Write("again");
        ok = ok && second->lines.empty();  // an output reaches only later channels
        LogChannel* late = manager.GetChannel("LATE2");
        late->SetFlags(0);
        late->Write("late");
        ok = ok && second->lines == std::vector<std::string>{"late"};
        LogManager::Shutdown();
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(scenario(), testing::ExitedWithCode(0), "");
}

}  // namespace
