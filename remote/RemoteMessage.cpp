#include "remote/RemoteMessage.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks, an optional sign, then decimal digits up to the first other
// character. Clamped rather than wrapped, so a long run of digits cannot
// overflow.
int32_t ReadInt(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The leading number of the text (blanks, sign, digits, fraction, exponent,
// or inf / nan), 0 when there is none, rounded to single precision with
// values beyond its range becoming infinities.
float ReadFloat(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // from_chars takes no sign of its own and ignores the locale.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) return 0;
    double value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small: the exponent's sign tells which.
        const std::string_view number(first, size_t(end - first));
        const size_t e = number.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        return 0;
    }
    if (negative) value = -value;
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    }
    return float(value);
}

}  // namespace

RemoteValue ReadRemoteItem(std::string_view item) {
    RemoteValue value;
    const size_t comma = item.find(',');
    if (comma == std::string_view::npos) return value;
    const std::string_view word = item.substr(0, comma);
    const std::string_view text = item.substr(comma + 1);
    if (word == "int") {
        value.type = kRemoteInt;
        value.intValue = ReadInt(text);
    } else if (word == "float") {
        value.type = kRemoteFloat;
        value.floatValue = ReadFloat(text);
    } else if (word == "string") {
        value.type = kRemoteString;
        value.text = std::string(text);
    } else if (word == "float[]") {
        value.type = kRemoteFloatList;
        size_t start = 0;
        for (;;) {
            const size_t next = text.find(',', start);
            value.floatList.push_back(ReadFloat(text.substr(start, next - start)));
            if (next == std::string_view::npos) break;
            start = next + 1;
        }
    }
    return value;
}

RemoteMessage::RemoteMessage(const char* text, size_t length) {
    returnCode_.type = kRemoteInt;
    text_.assign(text != nullptr ? text : "", text != nullptr ? length : 0);

    const size_t mark = text_.find("ret_code");
    if (mark != std::string::npos) {
        const size_t colon = text_.find(':', mark);
        const size_t semicolon =
            colon == std::string::npos ? std::string::npos : text_.find(';', colon);
        if (semicolon != std::string::npos) {
            returnCode_ =
                ReadRemoteItem(std::string_view(text_).substr(colon + 1, semicolon - colon - 1));
            if (mark == 0) {
                text_.erase(0, semicolon + 1);
            } else {
                text_.resize(mark);
            }
        }
    }

    const std::string_view all(text_);
    const size_t colon = all.find(':');
    size_t at = 0;
    if (colon == std::string_view::npos) {
        name_ = text_;
    } else {
        name_ = std::string(all.substr(0, colon));
        at = colon + 1;
    }
    while (at < all.size()) {
        const size_t semicolon = all.find(';', at);
        if (semicolon == std::string_view::npos) {
            values_.push_back(ReadRemoteItem(all.substr(at)));
            break;
        }
        values_.push_back(ReadRemoteItem(all.substr(at, semicolon - at)));
        at = semicolon + 1;
    }
}

RemoteValue RemoteMessage::GetValue(int32_t index) const {
    if (index < 0 || index >= GetValueCount()) return RemoteValue();
    return values_[size_t(index)];
}

int32_t RemoteMessage::GetValueType(int32_t index) const {
    if (index < 0 || index >= GetValueCount()) return kRemoteNone;
    return values_[size_t(index)].type;
}

bool MatchSignature(const RemoteMessage& message, std::string_view signature) {
    int32_t position = 0;
    for (size_t at = 0; at < signature.size(); ++at, ++position) {
        int32_t wanted;
        switch (signature[at]) {
            case 'I':
                wanted = kRemoteInt;
                break;
            case 'F':
                wanted = kRemoteFloat;
                break;
            case 'S':
                wanted = kRemoteString;
                break;
            case 'V':
                wanted = kRemoteNone;
                break;
            case '[':
                if (at + 1 >= signature.size() || signature[at + 1] != 'F') return false;
                ++at;
                wanted = kRemoteFloatList;
                break;
            default:
                return false;
        }
        if (message.GetValueType(position) != wanted) return false;
    }
    return position == message.GetValueCount();
}

std::string BeginReply(std::string_view word) {
    std::string text(word);
    text += ':';
    return text;
}

std::string AppendInt(std::string text, int32_t n) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    text += "int,";
    text.append(digits, result.ptr);
    text += ';';
    return text;
}

std::string AppendFloat(std::string text, float f) {
    // Room for the largest float with five decimals (39 digits and more).
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, double(f), std::chars_format::fixed, 5);
    text += "float,";
    text.append(digits, result.ptr);
    text += ';';
    return text;
}

std::string AppendString(std::string text, std::string_view s) {
    text += "string,";
    text += s;
    text += ';';
    return text;
}
