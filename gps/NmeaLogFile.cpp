/*
 * Gathers sentences in memory and writes them out in blocks; Create has to succeed first, as
 * Append ignores sentences while no file is open.
 */
#include "gps/NmeaLogFile.h"

#include "base/Path.h"

NmeaLogFile::~NmeaLogFile() { Close(); }

bool NmeaLogFile::Create(const std::string& path) {
    // Flushes the former log to its own file before the path and buffer are reused.
    Close();
    if (file_.Open(path, File::kModeCreateAlways) != File::kOk) return false;
    path_ = path;
    buffer_.clear();
    written_ = 0;
    return true;
}

void NmeaLogFile::WriteBuffer() {
    if (buffer_.empty()) return;
    const int wrote = file_.Write(buffer_.data(), int(buffer_.size()));
    if (wrote > 0) written_ += size_t(wrote);
    file_.Flush();
    buffer_.clear();
}

void NmeaLogFile::Append(std::string_view sentence) {
    if (!file_.IsOpen()) return;
    if (sentence.size() + buffer_.size() + 1 > kBufferBytes) WriteBuffer();
    buffer_.append(sentence);
    buffer_ += "\r\n";
}

void NmeaLogFile::Close() {
    if (!file_.IsOpen()) return;
    WriteBuffer();
    file_.Close();
    // Deletes only after closing the file.
    if (written_ == 0) DeletePath(path_);
    path_.clear();
}
