#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gps/SentenceSplitter.h"

namespace {

using Sentences = std::vector<std::string>;

struct Outcome {
    Sentences sentences;
    std::vector<bool> results;
};

// Feeds the chunks in order and gathers every sentence and result.
Outcome Feed(SentenceSplitter& splitter, const std::vector<std::string>& chunks) {
    Outcome run;
    Sentences out;
    for (const std::string& chunk : chunks) {
        run.results.push_back(splitter.Process(out, reinterpret_cast<const uint8_t*>(chunk.data()),
                                               static_cast<int32_t>(chunk.size())));
        run.sentences.insert(run.sentences.end(), out.begin(), out.end());
    }
    return run;
}

TEST(SentenceSplitter, CutsAtTheTerminatorAcrossChunks) {
    const struct {
        const char* name;
        const char* terminator;
        std::vector<std::string> chunks;
        Sentences sentences;
        std::string pending;
    } cases[] = {
        {"whole then half", "\r\n", {"$GGA1\r\n$RM", "C2\r\n"}, {"$GGA1", "$RMC2"}, ""},
        {"terminator split", "\r\n", {"$GGA1\r", "\n$X"}, {"$GGA1"}, "$X"},
        {"a CR inside a line is data", "\r\n", {"a\rb\nc\r\n"}, {"a\rb", "c"}, ""},
        {"LF alone", "\r\n", {"$GGA1\n$RMC2\n$G"}, {"$GGA1", "$RMC2"}, "$G"},
        {"CR CR LF", "\r\n", {"$GGA1\r\r\n$RMC2\r\r", "\n"}, {"$GGA1", "$RMC2"}, ""},
        {"line ends mixed", "\r\n", {"a\nb\r\nc\r\r\nd"}, {"a", "b", "c"}, "d"},
        {"CRs wait for their LF", "\r\n", {"$GGA1\r", "\r"}, {}, "$GGA1\r\r"},
        {"empty sentences kept", "\r\n", {"\r\n\r\nx"}, {"", ""}, "x"},
        {"framed", "~~", {"ab~", "~cd~~e"}, {"ab", "cd"}, "e"},
        {"caret", "*", {"1^2^3^4*5^6", "^7^8*"}, {"1^2^3^4", "5^6^7^8"}, ""},
        {"zero bytes pass", "\r\n", {std::string("a\0b\r\n", 5)}, {std::string("a\0b", 3)}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SentenceSplitter splitter;
        splitter.SetTerminator(c.terminator);
        splitter.SetMaxLength(150);
        const Outcome run = Feed(splitter, c.chunks);
        EXPECT_EQ(c.sentences, run.sentences);
        EXPECT_EQ(c.pending, splitter.Pending());
        for (bool ok : run.results) EXPECT_TRUE(ok);
    }
}

TEST(SentenceSplitter, ARemainderOfTheMaximumLengthIsThrownAway) {
    SentenceSplitter splitter;
    splitter.SetMaxLength(150);
    Sentences out;
    const std::string k149(149, 'x');
    EXPECT_TRUE(splitter.Process(out, reinterpret_cast<const uint8_t*>(k149.data()), 149));
    EXPECT_EQ(149u, splitter.Pending().size());
    EXPECT_FALSE(splitter.Process(out, reinterpret_cast<const uint8_t*>("y"), 1));
    EXPECT_EQ("", splitter.Pending());
    // The sentence after the loss comes through whole.
    const std::string next = "$A\r\n";
    EXPECT_TRUE(splitter.Process(out, reinterpret_cast<const uint8_t*>(next.data()), 4));
    EXPECT_EQ(Sentences{"$A"}, out);
}

TEST(SentenceSplitter, TheLimitAppliesToTheRemainderNotToTheChunk) {
    SentenceSplitter splitter;
    splitter.SetMaxLength(10);
    Sentences out;
    const std::string chunk = std::string(40, 'a') + "\r\nshort";
    EXPECT_TRUE(splitter.Process(out, reinterpret_cast<const uint8_t*>(chunk.data()),
                                 static_cast<int32_t>(chunk.size())));
    EXPECT_EQ(Sentences{std::string(40, 'a')}, out);
    EXPECT_EQ("short", splitter.Pending());
}

}  // namespace
