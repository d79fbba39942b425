// A demo device laid out once for a test suite from the Monaco extract, as
// the program finds it; the suite's tests skip when the extract is absent.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/CachedDemoDevice.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tools/DemoDevice.h"

// Suite is the deriving fixture, so that each suite has a device of its own.
template <typename Suite>
class MonacoDeviceSuite : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        root_ = new TempDeviceRoot;
        DemoDeviceOptions device;
        device.root = root_->HostRoot();
        device.program = "/bin/true";
        device.osmExtract = MonacoExtract();
        error_ = new std::string;
        laidOut_ = LayOutCachedDemoDevice(device, *error_);
    }
    static void TearDownTestSuite() {
        delete root_;
        delete error_;
        root_ = nullptr;
        error_ = nullptr;
    }
    void SetUp() override {
        if (root_ == nullptr) GTEST_SKIP() << "no shared/data/monaco.osm.pbf above the sources";
        ASSERT_TRUE(laidOut_) << *error_;
    }

    static inline TempDeviceRoot* root_ = nullptr;
    static inline std::string* error_ = nullptr;
    static inline bool laidOut_ = false;
};
