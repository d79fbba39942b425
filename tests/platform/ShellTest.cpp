// Web addresses from map data handed to the desktop's opener: which texts
// become addresses, and a recording "xdg-open" first on PATH showing what is
// started (the opener runs in the background, so the test polls its record
// with a deadline).
#include <gtest/gtest.h>

#include <string>

#include "platform/shell.h"
#include "support/RecordingOpener.h"
#include "support/ScopedEnv.h"

namespace {

TEST(ShellTest, WebAddressesAreTakenWholeOrGivenHttpAndEverythingElseIsRefused) {
    const struct {
        const char* text;
        const char* address;  // "" = refused
    } cases[] = {
        {"www.example.org", "http://www.example.org"},
        {"example.org/a?b=c", "http://example.org/a?b=c"},
        {"example.org:8080/x", "http://example.org:8080/x"},
        {"http://example.org", "http://example.org"},
        {"HTTP://x", "HTTP://x"},
        {"hTtPs://x/y", "hTtPs://x/y"},
        // The old check compared only characters 2 to 6 with "http://".
        {"xttp://x", ""},
        {"file:///etc", ""},
        {"javascript:alert(1)", ""},
        {"mailto:a@b.c", ""},
        {"httpx://x", ""},
        {"http://", ""},
        {"//x", ""},
        {"", ""},
        {"example.org/a b", ""},
        {" http://x", ""},
        {"http://x\n", ""},
        {"http://x\ty", ""},
        {"http://x\x7f", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::WebAddressFor(c.text), c.address);
    }
}

TEST(ShellTest, TheOpenerGetsOneArgumentAndRefusedTextsStartNothing) {
    RecordingOpener opener;
    ScopedEnv path("PATH", opener.Path());
    for (const char* refused : {"xttp://x", "file:///etc", "a b.org"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(platform::ShellOpen(refused));
    }
    // A text that looks like an option reaches the opener as an address.
    EXPECT_TRUE(platform::ShellOpen("--help"));
    EXPECT_EQ(opener.WaitForLines(1), "http://--help|\n");
    EXPECT_TRUE(platform::ShellOpen("www.example.org"));
    EXPECT_EQ(opener.WaitForLines(2), "http://--help|\nhttp://www.example.org|\n");
    EXPECT_TRUE(platform::ShellOpen("HTTP://x"));
    EXPECT_EQ(opener.WaitForLines(3), "http://--help|\nhttp://www.example.org|\nHTTP://x|\n");
}

TEST(ShellTest, DiallingHasNoPhoneOnTheHost) { EXPECT_FALSE(platform::MakePhoneCall("+4312345")); }

}  // namespace
