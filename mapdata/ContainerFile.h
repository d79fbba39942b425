// Read-only access to a map container file by offset: what the container
// readers need of a file, nothing more.
//
// Readers of one path share one open handle for as long as any of them is
// open (each keeps its own position and reads at it in one system call), so
// that a reader opened for a single block costs no path lookup and no
// system open while the container holds the file: a frame opens hundreds.
// Readers on several threads may share a handle. Map files are replaced
// whole only while no reader has them open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ContainerFile {
public:
    ContainerFile() = default;
    ContainerFile(const ContainerFile&) = delete;
    ContainerFile& operator=(const ContainerFile&) = delete;
    ~ContainerFile() { Close(); }

    // Opens the file (a device path) for reading; false when it cannot be
    // opened.
    bool Open(const std::string& path);
    // Reads from a file image in memory instead, which must outlive the
    // reader (tests and the fuzz targets use it).
    void OpenMemory(const uint8_t* bytes, size_t size);
    void Close();
    bool IsOpen() const { return shared_ != nullptr || memory_ != nullptr; }

    // Bytes in the file when it was opened.
    uint64_t Size() const { return size_; }

    // Moves to offset; false when the offset lies past the end of the file or
    // the move fails.
    bool Seek(uint64_t offset);
    // Reads up to n bytes at the current position; the count read.
    size_t Read(void* buffer, size_t n);

    // Host handles open for readers now (tests).
    static size_t SharedHandleCount();

    // One open host file and its size (opaque).
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    const uint8_t* memory_ = nullptr;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
};
