#include "tools/OsmRoadNumbers.h"

#include <algorithm>
#include <string_view>

#include "tools/LabelFileWriter.h"

namespace {

constexpr const char* kNameText = "id_nazwy";
constexpr int kMostNumbers = 3;
// Every number gets the code of the plain shield.
constexpr const char* kNumberCode = "1_";

// The feature's name and numbers, or null when it lacks either.
std::pair<const std::string*, const std::string*> NameAndNumbers(
    const std::map<std::string, std::string>& texts) {
    const auto name = texts.find(kNameText);
    const auto numbers = texts.find(kRoadNumbersText);
    if (name == texts.end() || numbers == texts.end() || name->second.empty() ||
        numbers->second.empty()) {
        return {nullptr, nullptr};
    }
    return {&name->second, &numbers->second};
}

}  // namespace

std::string RoadNumberLabel(const char* ref) {
    if (ref == nullptr) return {};
    std::string label = "~";
    int count = 0;
    const std::string_view all(ref);
    size_t start = 0;
    while (start <= all.size() && count < kMostNumbers) {
        const size_t end = std::min(all.find(';', start), all.size());
        std::string_view part = all.substr(start, end - start);
        start = end + 1;
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (part.empty()) continue;
        if (count++ > 0) label += '*';
        label += kNumberCode;
        for (const char c : part) label += c == '~' || c == '*' || c == '_' ? ' ' : c;
    }
    // A label holds at most 255 bytes; a part cut short is better dropped.
    while (label.size() > 255) {
        const size_t star = label.rfind('*');
        if (star == std::string::npos) return {};
        label.resize(star);
    }
    return count > 0 ? label : std::string();
}

void RoadNumberGroups::Add(const std::map<std::string, std::string>& texts) {
    const auto [name, numbers] = NameAndNumbers(texts);
    if (name != nullptr) groups_.emplace(std::make_pair(*name, *numbers), -1);
}

void RoadNumberGroups::AddTo(LabelFileWriter& labels,
                             const std::map<std::string, int>& labelIndex) {
    for (auto& [texts, index] : groups_) {
        index = labels.AddGroup({labelIndex.at(texts.first), labelIndex.at(texts.second)});
    }
}

void RoadNumberGroups::Offset(const LabelFileWriter& labels,
                              const std::map<std::string, std::string>& texts,
                              const std::string& column, uint32_t& offset) const {
    if (column != kNameText) return;
    const auto [name, numbers] = NameAndNumbers(texts);
    if (name == nullptr) return;
    const auto it = groups_.find({*name, *numbers});
    if (it != groups_.end() && it->second >= 0) offset = labels.GroupOffset(it->second);
}
