// Writes "PACK" archives as PackArchive reads them: the 22-byte header, the
// members in the order added, then the directory of 128-byte entries. An
// archive needs one member at least: a directory length of 0 is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PackArchiveWriter {
public:
    // Skins need version 1.1.
    explicit PackArchiveWriter(uint8_t major = 1, uint8_t minor = 1);

    // Adds a member; names longer than 119 bytes are cut. A name may occur
    // twice (the reader takes the first).
    void Add(std::string_view name, std::string_view bytes);
    void Add(std::string_view name, const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> Build() const;
    // Writes the archive to a device path; 0 or the File status.
    int Save(const std::string& devicePath) const;

private:
    struct Member {
        std::string name;
        std::string bytes;
    };
    uint8_t major_, minor_;
    std::vector<Member> members_;
};
