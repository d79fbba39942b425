#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/serial.h"
#include "support/PseudoTerminal.h"
#include "support/ScopedEnv.h"

namespace {

using Ms = std::chrono::milliseconds;

int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - since).count();
}

const std::function<bool()> kNoStop;

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.Ok());
        env_ = std::make_unique<ScopedEnv>("TROVIKA_COM7", pty_.SlavePath().c_str());
    }
    std::unique_ptr<platform::SerialPort> Open() {
        int32_t error = -1;
        auto port = platform::OpenSerialPort("COM7:", error);
        EXPECT_EQ(port != nullptr ? 0 : platform::kSerialAccessDenied, error);
        return port;
    }

    PseudoTerminal pty_;
    std::unique_ptr<ScopedEnv> env_;
};

TEST(SerialNames, PortNamesMapThroughTheEnvironment) {
    ScopedEnv com3("TROVIKA_COM3", "/dev/ttyUSB9");
    ScopedEnv com12("TROVIKA_COM12", "/dev/ttyS1");
    ScopedEnv com4("TROVIKA_COM4", nullptr);
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM3:", "/dev/ttyUSB9"},
        {"COM12:", "/dev/ttyS1"},
        {"COM4:", ""},
        {"COM3", ""},
        {"CON3:", ""},
        {"COMx:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.path, platform::SerialDevicePath(c.name));
    }
    int32_t error = 0;
    EXPECT_EQ(nullptr, platform::OpenSerialPort("COM4:", error));
    EXPECT_EQ(platform::kSerialNoDevice, error);
    EXPECT_EQ(nullptr, platform::OpenSerialPort("COM3:", error));
    EXPECT_EQ(platform::kSerialNoDevice, error);
}

TEST_F(SerialTest, ReadsWaitingBytesAtOnceAndCarriageReturnsUntouched) {
    auto port = Open();
    ASSERT_NE(nullptr, port);
    ASSERT_TRUE(port->SetRate(4800));
    ASSERT_TRUE(port->SetReadTimeout(5000));
    ASSERT_TRUE(port->Purge());
    const std::string sent("$GP\r\n\x11\x13\0x", 9);
    ASSERT_TRUE(pty_.Write(sent));
    std::string got;
    uint8_t buffer[64];
    while (got.size() < 9) {
        const int n = port->Read(buffer, sizeof buffer, kNoStop);
        ASSERT_GT(n, 0);
        got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    }
    EXPECT_EQ(sent, got);
}

TEST_F(SerialTest, AnEmptyReadReturnsAfterTheTimeOut) {
    auto port = Open();
    ASSERT_NE(nullptr, port);
    ASSERT_TRUE(port->SetReadTimeout(150));
    uint8_t buffer[8];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, port->Read(buffer, sizeof buffer, kNoStop));
    EXPECT_GE(ElapsedMs(start), 140);
}

TEST_F(SerialTest, TheFirstByteWithinTheTimeOutEndsTheWait) {
    auto port = Open();
    ASSERT_NE(nullptr, port);
    ASSERT_TRUE(port->SetReadTimeout(10000));
    std::atomic<bool> reading{false};
    std::thread writer([&] {
        while (!reading) std::this_thread::yield();
        pty_.Write("A");
    });
    uint8_t buffer[8];
    const auto start = std::chrono::steady_clock::now();
    reading = true;
    const int n = port->Read(buffer, sizeof buffer, kNoStop);
    writer.join();
    EXPECT_EQ(1, n);
    EXPECT_EQ('A', buffer[0]);
    EXPECT_LT(ElapsedMs(start), 5000);
}

TEST_F(SerialTest, AStopRequestEndsAWaitingReadWithinASlice) {
    auto port = Open();
    ASSERT_NE(nullptr, port);
    ASSERT_TRUE(port->SetReadTimeout(8000));
    std::atomic<bool> stop{false};
    std::thread stopper([&] { stop = true; });
    uint8_t buffer[8];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, port->Read(buffer, sizeof buffer, [&] { return stop.load(); }));
    stopper.join();
    EXPECT_LT(ElapsedMs(start), 1000);
}

TEST_F(SerialTest, AVanishedDeviceFailsTheRead) {
    auto port = Open();
    ASSERT_NE(nullptr, port);
    ASSERT_TRUE(port->SetReadTimeout(8000));
    pty_.CloseMaster();
    uint8_t buffer[8];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, port->Read(buffer, sizeof buffer, kNoStop));
    EXPECT_LT(ElapsedMs(start), 1000);
}

TEST_F(SerialTest, RatesWithoutATermiosConstantAreRefused) {
    auto port = Open();
    ASSERT_NE(nullptr, port);
    for (int32_t rate : {110, 4800, 9600, 38400, 57600, 115200}) {
        SCOPED_TRACE(rate);
        EXPECT_TRUE(port->SetRate(rate));
    }
    for (int32_t rate : {14400, 28800, 56000, 128000, 256000, 0, -9600}) {
        SCOPED_TRACE(rate);
        EXPECT_FALSE(port->SetRate(rate));
    }
}

TEST_F(SerialTest, ASecondOpenIsRefusedUntilTheFirstCloses) {
    auto first = Open();
    ASSERT_NE(nullptr, first);
    int32_t error = 0;
    EXPECT_EQ(nullptr, platform::OpenSerialPort("COM7:", error));
    EXPECT_EQ(platform::kSerialAccessDenied, error);
    first.reset();
    EXPECT_NE(nullptr, Open());
}

}  // namespace
