#include "gps/SentenceSplitter.h"

bool SentenceSplitter::Process(std::vector<std::string>& sentences, const uint8_t* bytes,
                               int32_t count) {
    sentences.clear();
    if (count > 0)
        pending_.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    if (!terminator_.empty()) {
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
