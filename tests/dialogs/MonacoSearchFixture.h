// The keyboard steps over the address search compiled from the shared
// Monaco extract into a scratch device's map set; a test using it is
// skipped when the extract is absent.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "search/FileGeocoder.h"
#include "support/CachedOsmMap.h"
#include "support/SharedData.h"
#include "tests/dialogs/KeyboardFixture.h"
#include "tools/OsmMapCompiler.h"

class MonacoSearchSteps : public KeyboardSteps {
protected:
    static constexpr const char* kSet = "\\maps\\monaco";

    void SetUp() override {
        if (MonacoExtract().empty())
            GTEST_SKIP() << "no shared/data/monaco.osm.pbf above the sources";
        kit.Root().MakeDir("\\maps");
        OsmCompileOptions options;
        options.input = MonacoExtract();
        options.target = kit.Root().HostPath(kSet);
        std::string error;
        ASSERT_TRUE(CompileOsmMapCached(options, nullptr, error)) << error;
        ASSERT_GT(folders.Scan(kSet), 0);
        labels = std::make_unique<LabelDatabase>(kSet, folders.Folders());
        labels->Load();
        SearchOver(std::make_unique<GeocoderAddressDatabase>(
            std::make_unique<FileGeocoder>(folders, labels.get())));
    }

    MapFolderSet folders;
    std::unique_ptr<LabelDatabase> labels;
};
