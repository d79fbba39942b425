// A map set on a temporary device root with encoded graphs in one area
// folder and a GraphManager that has loaded them, for tests that read a
// graph through the queries.
#pragma once

#include <memory>
#include <string>

#include "mapdata/MapFolderSet.h"
#include "routing/GraphManager.h"
#include "support/TempDeviceRoot.h"
#include "tools/GraphEncoder.h"

class GraphWorld {
public:
    GraphWorld() {
        root_.MakeDir("\\maps\\pol");
        folders_.Scan("\\maps");
        folders_.SetFolders({"pol"});
    }
    // Saves the graph as "d<name>" in the area folder.
    bool Add(const std::string& name, const EncodedGraph& graph) {
        return SaveEncodedGraph("\\maps\\pol\\d" + name, graph);
    }
    // A manager over the saved graphs (budget in bytes, below 1: default).
    GraphManager& Load(int64_t budget = 0) {
        manager_ = std::make_unique<GraphManager>(&folders_, budget);
        manager_->LoadGraphs();
        return *manager_;
    }
    GraphManager& Manager() { return *manager_; }

private:
    TempDeviceRoot root_;
    MapFolderSet folders_;
    std::unique_ptr<GraphManager> manager_;
};
