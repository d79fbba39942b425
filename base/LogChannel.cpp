/*
 * Builds log lines and passes them on. Write and FlushPending go through WriteAtLevel, which drops
 * a line whose level is above the threshold, has FormatLine put the prefixes before the text, and
 * sends the result through WriteToOutputs to each attached output. An output takes its own lock
 * around the write; that lock covers the output, not the channel's own fields.
 */
#include "base/LogChannel.h"

#include <cstdio>

namespace {

const char* const kLevelWords[8] = {"Always", "Fatal ", "Error ", "Warning",
                                    "Info  ", "Debug ", "Trace ", "Notice"};

}  // namespace

void LogOutput::WriteLocked(const std::string& line) {
    ScopedCriticalSection hold(lock);
    if (!disabled) Write(line);
}

void LogOutput::FlushLocked() {
    ScopedCriticalSection hold(lock);
    Flush();
}

LogChannel::LogChannel(std::string name) : name_(std::move(name)) {}

void LogChannel::WriteToOutputs(const std::string& line) {
    for (LogOutput* output : outputs_) output->WriteLocked(line);
}

void LogChannel::FlushOutputs() {
    for (LogOutput* output : outputs_) output->FlushLocked();
}

std::string LogChannel::FormatLine(int level, const std::string& text, const DateTime& when) const {
    std::string line;
    if (prefixFlags_ & kLogPrefixLevel) {
        line += '<';
        // A level outside 0 to 7 has no word and gives just "<> ".
        if (level >= 0 && level <= 7) line += kLevelWords[level];
        line += "> ";
    }
    if (prefixFlags_ & kLogPrefixTime) {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%02d.%02d.%02d - %02d:%02d:%02d ", when.day, when.month,
                      when.year, when.hour, when.minute, when.second);
        line += stamp;
    }
    if (prefixFlags_ & kLogPrefixName) {
        line += name_;
        // Pads short names to six characters so that the texts line up: "Map" gets three blanks
        // here and one more below. Longer names are kept whole.
        if (name_.size() < 6) line.append(6 - name_.size(), ' ');
        line += ' ';
    }
    line += text;
    return line;
}

void LogChannel::WriteAtLevel(int level, const std::string& text) {
    if (!IsEnabled(level)) return;
    DateTime now;
    // The clock is read only when FormatLine will print the time.
    if (prefixFlags_ & kLogPrefixTime) now = DateTime::Now();
    WriteToOutputs(FormatLine(level, text, now));
}

void LogChannel::Write(const std::string& text) { WriteAtLevel(defaultLevel_, text); }

LogChannel& LogChannel::AppendText(const char* text) {
    if (text != nullptr) pendingText_ += text;
    return *this;
}

LogChannel& LogChannel::AppendInt(int value) {
    pendingText_ += std::to_string(value);
    return *this;
}

void LogChannel::FlushPending() {
    WriteAtLevel(defaultLevel_, pendingText_);
    // Cleared even when the threshold dropped the line, so that old text does not run into the
    // next one.
    pendingText_.clear();
}

void LogChannel::AddOutput(LogOutput* output) {
    if (output != nullptr) outputs_.insert(output);
}

void LogChannel::Reset(int threshold, int flags) {
    outputs_.clear();
    pendingText_.clear();
    threshold_ = threshold;
    defaultLevel_ = kLogDebug;
    prefixFlags_ = flags;
}
