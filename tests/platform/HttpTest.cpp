/*
 * Checks which URLs the HTTP layer accepts, first by asking the predicate about a table of
 * addresses, then by a download call that must turn a plain remote URL down.
 */
#include <gtest/gtest.h>

#include "platform/http.h"
#include "support/TempDeviceRoot.h"

TEST(HttpTest, PlainHttpIsFetchedOnlyFromTheLoopback) {
    // The host 127.0.0.1.data.example only begins like the loopback address, so matching by prefix
    // would wrongly let it through.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://data.example/getData.php", true},
        {"HTTPS://data.example", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:80/x", true},
        {"http://data.example/getData.php", false},
        {"http://127.0.0.1.data.example/x", false},
        {"ftp://localhost/x", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(platform::IsAllowedHttpUrl(c.url), c.allowed);
    }
    TempDeviceRoot root;
    platform::HttpGetRequest request;
    request.url = "http://data.example/getData.php";
    EXPECT_EQ(platform::HttpGetToFile(request, "\\reply"), platform::kHttpRefusedUrl);
    EXPECT_FALSE(root.Exists("\\reply"));
}
