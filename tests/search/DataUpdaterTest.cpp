#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "search/DataUpdater.h"
#include "support/HttpTestServer.h"
#include "support/TempDeviceRoot.h"

namespace {

constexpr const char* kFolder = "\\SDMMC\\AddIns";
const std::string kHeader = "# Trovika poi interchange format 6.0.0\r\n";

class RecordingHost : public DataUpdaterHost {
public:
    void AnnounceNewPoiData() override { log.push_back("announce"); }
    void StoreDataVersion(int32_t version) override {
        log.push_back("store " + std::to_string(version));
    }
    std::vector<std::string> log;
};

// Waits, with a deadline, for the running cycle to end.
bool WaitIdle(const DataUpdater& updater) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (updater.IsBusy() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !updater.IsBusy();
}

// A data reply of many lines: over 1024 bytes, so it arrives in pieces.
std::string Cameras() {
    std::string text = kHeader;
    for (int i = 1; i <= 60; ++i) {
        text += "88;881;9;\"Camera " + std::to_string(i) + "\";\"\";\"50\";" +
                std::to_string(2100000 + i) + ";5200000\r\n";
    }
    return text;
}

class DataUpdaterTest : public ::testing::Test {
protected:
    DataUpdaterTest() {
        root_.MakeDir(kFolder);
        root_.MakeDir("\\served");
        served_ = root_.HostPath("\\served");
    }

    void Serve(const std::string& name, const std::string& content) const {
        root_.WriteFile("\\served\\" + name, content);
    }
    std::string Requests() const {
        return root_.Exists("\\served\\requests.log") ? root_.ReadFile("\\served\\requests.log")
                                                      : std::string();
    }
    std::string Stored(const char* name) const {
        const std::string path = std::string(kFolder) + "\\" + name;
        return root_.Exists(path) ? root_.ReadFile(path) : "(none)";
    }
    DataUpdaterConfig Config(const std::string& url) const {
        DataUpdaterConfig config;
        config.serviceUrl = url;
        config.addinsFolder = kFolder;
        config.timeoutMs = 20000;
        return config;
    }

    TempDeviceRoot root_;
    std::string served_;
    RecordingHost host_;
};

}  // namespace

TEST_F(DataUpdaterTest, ANewVersionDownloadsOnceAndTheNextTicksAnnounceThenAskAgain) {
    HttpTestServer server(served_);
    ASSERT_NE(server.Port(), 0);
    Serve("getDataVersion.php", "42\r\n");
    Serve("getData.php", Cameras());
    DataUpdater updater(host_);
    updater.Init(Config("http://127.0.0.1:" + std::to_string(server.Port())), 7);

    ASSERT_TRUE(updater.Start());
    ASSERT_TRUE(WaitIdle(updater));
    EXPECT_TRUE(updater.HasNewData());
    EXPECT_EQ(updater.Version(), 42);
    EXPECT_EQ(Stored("gddkia.csv"), Cameras());
    EXPECT_EQ(Stored("timestamp.txt"), "42\r\n");
    EXPECT_TRUE(host_.log.empty());
    const std::string agent = std::string("\t") + DataUpdater::kUserAgent + "\n";
    EXPECT_EQ(Requests(), "/getDataVersion.php" + agent + "/getData.php" + agent);

    updater.OnTimer();
    EXPECT_EQ(host_.log, (std::vector<std::string>{"announce", "store 42"}));
    EXPECT_FALSE(updater.IsBusy());

    // The tick after that asks again and finds nothing new.
    updater.OnTimer();
    ASSERT_TRUE(WaitIdle(updater));
    EXPECT_FALSE(updater.HasNewData());
    EXPECT_EQ(Requests(), "/getDataVersion.php" + agent + "/getData.php" + agent +
                              "/getDataVersion.php" + agent);
    updater.OnTimer();
    ASSERT_TRUE(WaitIdle(updater));
    EXPECT_EQ(host_.log.size(), 2u);
}

TEST_F(DataUpdaterTest, FailedRepliesLeaveBothFilesAsTheyWere) {
    HttpTestServer server(served_);
    ASSERT_NE(server.Port(), 0);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // served
    } cases[] = {
        {"same version", {{"getDataVersion.php", "7\n"}, {"getData.php", Cameras()}}},
        {"version 404", {{"getData.php", Cameras()}}},
        {"version 500",
         {{"getDataVersion.php", "42\n"},
          {"getDataVersion.php.status", "500"},
          {"getData.php", Cameras()}}},
        {"version not a number",
         {{"getDataVersion.php", "<html>42</html>\n"}, {"getData.php", Cameras()}}},
        {"data 404", {{"getDataVersion.php", "42\n"}}},
        {"data 500",
         {{"getDataVersion.php", "42\n"},
          {"getData.php", Cameras()},
          {"getData.php.status", "500"}}},
        {"data cut",
         {{"getDataVersion.php", "42\n"}, {"getData.php", Cameras()}, {"getData.php.cut", ""}}},
        {"data without header",
         {{"getDataVersion.php", "42\n"}, {"getData.php", "<html>busy</html>\n"}}},
        {"data hangs",
         {{"getDataVersion.php", "42\n"}, {"getData.php", Cameras()}, {"getData.php.hang", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"getDataVersion.php", "getData.php"}) {
            for (const char* suffix : {"", ".status", ".cut", ".hang"}) {
                std::remove((served_ + "/" + name + suffix).c_str());
            }
        }
        for (const auto& [name, content] : c.files) Serve(name, content);
        root_.WriteFile(std::string(kFolder) + "\\gddkia.csv", "old data");
        root_.WriteFile(std::string(kFolder) + "\\timestamp.txt", "7\n");
        DataUpdater updater(host_);
        DataUpdaterConfig config = Config("http://127.0.0.1:" + std::to_string(server.Port()));
        config.timeoutMs = 1500;
        updater.Init(config, 7);
        ASSERT_TRUE(updater.Start());
        ASSERT_TRUE(WaitIdle(updater));
        EXPECT_FALSE(updater.HasNewData());
        EXPECT_EQ(updater.Version(), 7);
        EXPECT_EQ(Stored("gddkia.csv"), "old data");
        EXPECT_EQ(Stored("timestamp.txt"), "7\n");
        EXPECT_FALSE(root_.Exists(std::string(kFolder) + "\\gddkia.csv.part"));
        updater.OnTimer();
        ASSERT_TRUE(WaitIdle(updater));
        EXPECT_TRUE(host_.log.empty());
    }
}

TEST_F(DataUpdaterTest, ShutdownDuringAHangReturnsLongBeforeTheTimeOut) {
    HttpTestServer server(served_);
    ASSERT_NE(server.Port(), 0);
    Serve("getDataVersion.php", "42\n");
    Serve("getDataVersion.php.hang", "");
    DataUpdater updater(host_);
    DataUpdaterConfig config = Config("http://127.0.0.1:" + std::to_string(server.Port()));
    config.timeoutMs = 600000;
    updater.Init(config, 7);
    ASSERT_TRUE(updater.Start());
    // Wait until the request is with the server.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(Requests().empty());
    EXPECT_TRUE(updater.IsBusy());
    EXPECT_FALSE(updater.Start());
    const auto before = std::chrono::steady_clock::now();
    updater.Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60));
    EXPECT_FALSE(updater.IsBusy());
    EXPECT_EQ(Stored("timestamp.txt"), "(none)");
}

TEST_F(DataUpdaterTest, HttpsNeedsATrustedCertificateAndPlainHttpOnlyTheLoopback) {
    const std::string certs = root_.HostPath("\\certs");
    root_.MakeDir("\\certs");
    ASSERT_TRUE(MakeTestCertificates(certs));
    HttpTestServer server(served_, certs + "/server.pem", certs + "/server.key");
    ASSERT_NE(server.Port(), 0);
    Serve("getDataVersion.php", "42\n");
    Serve("getData.php", Cameras());
    const std::string port = std::to_string(server.Port());
    const struct {
        const char* name;
        std::string url;
        bool trusted;
        bool downloads;
    } cases[] = {
        {"untrusted", "https://127.0.0.1:" + port, false, false},
        {"plain http elsewhere", "http://example.invalid", true, false},
        {"trusted", "https://localhost:" + port, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataUpdater updater(host_);
        DataUpdaterConfig config = Config(c.url);
        if (c.trusted) config.caFile = certs + "/ca.pem";
        updater.Init(config, 7);
        ASSERT_TRUE(updater.Start());
        ASSERT_TRUE(WaitIdle(updater));
        EXPECT_EQ(updater.HasNewData(), c.downloads);
        EXPECT_EQ(Stored("gddkia.csv"), c.downloads ? Cameras() : "(none)");
    }
}

TEST_F(DataUpdaterTest, WithoutAServiceAddressNothingStarts) {
    DataUpdater updater(host_);
    updater.Init(Config(""), 7);
    EXPECT_FALSE(updater.Start());
    updater.OnTimer();
    EXPECT_FALSE(updater.IsBusy());
    EXPECT_TRUE(host_.log.empty());
}
