/*
 * Cuts a stream into lines through a buffer of UTF-8 text. ReadLine takes lines from pending_
 * starting at position_ and calls the subclass's AppendChunk when no complete line is left there.
 * What a chunk boundary splits is carried over: a run of breaks in inBreak_, half a unit in
 * carryByte_, half a surrogate pair in highSurrogate_.
 */
#include "base/LineReader.h"

#include <algorithm>
#include <cstring>

#include "base/Stream.h"
#include "base/TextEncoding.h"

namespace {

constexpr char kBreaks[] = "\r\n";

}  // namespace

// At least 2, since chunks hold capacity_ - 1 characters and a read of none would look like the
// end of the text.
LineReader::LineReader(Stream* stream, int32_t capacity)
    : stream_(stream), capacity_(std::max<int32_t>(capacity, 2)) {}

bool LineReader::IsAtEnd() const {
    return position_ >= pending_.size() && (stream_ == nullptr || stream_->IsAtEnd());
}

int LineReader::ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        if (position_ >= pending_.size()) {
            pending_.clear();
            position_ = 0;
            if (!AppendChunk()) return 1;
            // A chunk can succeed without adding text, for example when it holds only a high
            // surrogate that still waits for its partner.
            if (pending_.empty()) continue;
            if (inBreak_) {
                // The break that ended the previous line goes on here.
                position_ = std::min(pending_.find_first_not_of(kBreaks), pending_.size());
                if (position_ == pending_.size()) continue;
                inBreak_ = false;
            }
        }
        // With "ab\r\n\ncd" pending, found is 2 and next is 5: the line is "ab" and the following
        // call starts at "c".
        const size_t found = pending_.find_first_of(kBreaks, position_);
        if (found != std::string::npos) {
            line.assign(pending_, position_, found - position_);
            const size_t next = pending_.find_first_not_of(kBreaks, found);
            inBreak_ = next == std::string::npos;
            position_ = inBreak_ ? pending_.size() : next;
            return 0;
        }
        // No break yet: keep the rest and read on, unless the text ends here.
        pending_.erase(0, position_);
        position_ = 0;
        // Text without a final break is delivered here as the last line.
        if (stream_->IsAtEnd() || !AppendChunk()) {
            line.swap(pending_);
            pending_.clear();
            return 0;
        }
    }
}

// chunk_ is sized by the member capacity_, which the base has already raised to its minimum, not
// by the argument.
ByteLineReader::ByteLineReader(Stream* stream, int32_t capacity)
    : LineReader(stream, capacity), chunk_(static_cast<size_t>(capacity_)) {
    pending_.reserve(static_cast<size_t>(capacity_));
}

bool ByteLineReader::AppendChunk() {
    if (stream_ == nullptr) return false;
    std::fill(chunk_.begin(), chunk_.end(), '\0');
    const int32_t n = stream_->Read(chunk_.data(), capacity_ - 1);
    if (n <= 0) return false;
    pending_.append(chunk_.data(), strnlen(chunk_.data(), static_cast<size_t>(n)));
    return true;
}

Utf16LineReader::Utf16LineReader(Stream* stream, int32_t capacity)
    : LineReader(stream, capacity), chunk_(static_cast<size_t>(capacity_) * 2) {}

void Utf16LineReader::AppendUnit(uint32_t unit) {
    char utf8[6];
    if (highSurrogate_ != 0) {
        const uint32_t high = highSurrogate_;
        // Cleared first, because the unit below may itself be a high surrogate that has to wait in
        // its place.
        highSurrogate_ = 0;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const uint32_t cp = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
            pending_.append(utf8, static_cast<size_t>(EncodeUtf8(cp, utf8)));
            return;
        }
        // A lone high surrogate stands for itself.
        pending_.append(utf8, static_cast<size_t>(EncodeUtf8(high, utf8)));
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        highSurrogate_ = unit;
        return;
    }
    pending_.append(utf8, static_cast<size_t>(EncodeUtf8(unit, utf8)));
}

bool Utf16LineReader::FlushHighSurrogate() {
    if (highSurrogate_ == 0) return false;
    char utf8[6];
    pending_.append(utf8, static_cast<size_t>(EncodeUtf8(highSurrogate_, utf8)));
    highSurrogate_ = 0;
    return true;
}

bool Utf16LineReader::AppendChunk() {
    if (stream_ == nullptr) return false;
    std::fill(chunk_.begin(), chunk_.end(), 0);
    size_t have = 0;
    if (carryByte_ >= 0) {
        chunk_[have++] = static_cast<uint8_t>(carryByte_);
        carryByte_ = -1;
    }
    // A carried byte plus (capacity_ - 1) * 2 new ones is at most capacity_ * 2 - 1 bytes, so the
    // read stays within chunk_.
    const int32_t n = stream_->Read(chunk_.data() + have, (capacity_ - 1) * 2);
    if (n <= 0) {
        // The text ends: a high surrogate still waiting stands for itself.
        return FlushHighSurrogate();
    }
    have += static_cast<size_t>(n);
    const size_t whole = have & ~static_cast<size_t>(1);
    for (size_t i = 0; i < whole; i += 2) {
        const uint8_t first = chunk_[i], second = chunk_[i + 1];
        AppendUnit(swapBytes_ ? (first << 8 | second) : (second << 8 | first));
    }
    if (whole < have) carryByte_ = chunk_[whole];
    // IsAtEnd looks only at pending_ and the stream, so a surrogate left waiting here would be
    // lost to callers that stop on it.
    if (stream_->IsAtEnd()) FlushHighSurrogate();
    return true;
}
