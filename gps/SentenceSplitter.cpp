#include "gps/SentenceSplitter.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

bool SentenceSplitter::Process(std::vector<std::string>& sentences, const uint8_t* bytes,
                               int32_t count) {
    sentences.clear();
    if (count > 0)
        pending_.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    if (terminator_ == kLineEnd) {
        // A line ends at LF; the CRs before it (none, one or two, as logs
        // and receivers write them) belong to the line end.
        size_t start = 0;
        for (size_t end; (end = pending_.find('\n', start)) != std::string::npos;) {
            size_t last = end;
            while (last > start && pending_[last - 1] == '\r') --last;
            sentences.emplace_back(pending_, start, last - start);
            start = end + 1;
        }
        pending_.erase(0, start);
    } else if (!terminator_.empty()) {
        size_t start = 0;
        for (size_t end; (end = pending_.find(terminator_, start)) != std::string::npos;) {
            sentences.emplace_back(pending_, start, end - start);
            start = end + terminator_.size();
        }
        pending_.erase(0, start);
    }
    if (static_cast<int64_t>(pending_.size()) < maxLength_) return true;
    pending_.clear();
    return false;
}
