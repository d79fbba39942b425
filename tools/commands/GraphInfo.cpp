// trovika_graph_info MAPSET [FLAG_SET]: prints every routing graph file of
// the map set in the host folder MAPSET and the block cache's statistics
// after every block was read once (with arc-flag set FLAG_SET when given).
#include "tools/GraphInfo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s MAPSET [FLAG_SET]\n", argv[0]);
        return 2;
    }
    // The map set's parent becomes the device root, the map set "\<name>".
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]).lexically_normal();
    const std::filesystem::path host = folder.has_filename() ? folder : folder.parent_path();
    if (!std::filesystem::is_directory(host)) {
        std::fprintf(stderr, "%s: %s is not a folder\n", argv[0], argv[1]);
        return 1;
    }
    platform::SetDeviceRoot(host.parent_path().string());
    const int flagSet = argc == 3 ? std::atoi(argv[2]) : -1;
    std::fputs(DescribeGraphSet("\\" + host.filename().string(), flagSet).c_str(), stdout);
    return 0;
}
