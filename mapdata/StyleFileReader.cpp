/*
 * Reads a style text as a forward stream of key=value lines and turns the values into numbers,
 * flags, colours and names. The typed getters go through ReadPair, which takes the line, steps
 * back before it or skips it, so the stream position is the state they share. OpenText must come
 * first, and the getters must then be called in the order in which the file writes its keys.
 * AdjustForTraffic stands apart and works on a colour already in stored byte order.
 */
#include "mapdata/StyleFileReader.h"

#include <algorithm>
#include <cstring>

#include "base/LogChannel.h"
#include "base/LogManager.h"
#include "base/NumberText.h"
#include "mapdata/EncipheredText.h"

namespace {

constexpr int32_t kLineBuffer = 256;

}  // namespace

// The number 0x112233 is stored as 0x332211: red 0x11 goes to the lowest byte. Both colour getters
// store through this virtual method, so an override changes the layout for both.
void StyleFileReader::ToColourBytes(int32_t& destination, uint32_t number) const {
    const uint32_t red = (number >> 16) & 0xFF;
    const uint32_t green = (number >> 8) & 0xFF;
    const uint32_t blue = number & 0xFF;
    const uint32_t extra = (number >> 24) & 0xFF;
    destination = static_cast<int32_t>(red | green << 8 | blue << 16 | extra << 24);
}

bool StyleFileReader::OpenText(const std::string& path,
                               const std::vector<std::string_view>& knownKeys) {
    path_ = path;
    SetKnownKeys(knownKeys);
    text_.SetText({});
    text_.Seek(0, 0);
    if (ReadTextFile(path, text_) != 1) return false;
    text_.Seek(0, 0);
    return true;
}

// Replaces the former set. The keys are copied into strings, so the views need not outlive the
// call.
void StyleFileReader::SetKnownKeys(const std::vector<std::string_view>& knownKeys) {
    knownKeys_.clear();
    for (std::string_view key : knownKeys) knownKeys_.emplace(key);
}

bool StyleFileReader::ReadNextLine(std::string& line) {
    char buffer[kLineBuffer];
    for (;;) {
        if (text_.IsAtEnd()) return false;
        if (text_.ReadLine(buffer, kLineBuffer, false) != 1) return false;
        if (buffer[0] == '\0' || buffer[0] == ';') continue;
        line.assign(buffer);
        // Only the part from the semicolon on goes; blanks before it stay in the value. A value
        // can therefore not contain a semicolon.
        const size_t comment = line.find(';');
        if (comment != std::string::npos) line.resize(comment);
        return true;
    }
}

// The end of the text counts as a failure, not as an absent key, so a caller can't treat the two
// alike.
bool StyleFileReader::ReadPair(std::string_view key, std::string& value, bool& absent,
                               std::string* anyKey) {
    for (;;) {
        // Taken anew on each turn, so that stepping back returns to the refused line and not to
        // unknown lines already skipped.
        const int32_t position = text_.Tell();
        absent = false;
        std::string line;
        if (!ReadNextLine(line)) return false;
        // Splits at the first equals sign; further ones belong to the value.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return false;
        const std::string_view lineKey = std::string_view(line).substr(0, equals);
        // Tested before the known keys, so in this mode no line is skipped or stepped back over
        // here; the caller does that itself.
        if (anyKey != nullptr) {
            anyKey->assign(lineKey);
            value = line.substr(equals + 1);
            return true;
        }
        if (lineKey == key) {
            value = line.substr(equals + 1);
            return true;
        }
        if (knownKeys_.find(lineKey) == knownKeys_.end()) {
            // Stepping back over an unknown key would make every later getter
            // meet it again and leave the rest of the file unread.
            LogManager::Instance().GetChannel("LIBMAP2")->WriteAtLevel(
                kLogWarning,
                "Style file " + path_ + ": skipped unknown key \"" + std::string(lineKey) + "\"");
            continue;
        }
        absent = true;
        text_.Seek(position, 0);
        return true;
    }
}

bool StyleFileReader::GetInt(std::string_view key, int32_t& out) {
    std::string value;
    bool absent = false;
    if (!ReadPair(key, value, absent)) return false;
    if (!absent) out = ParseInt(value);
    return true;
}

bool StyleFileReader::GetBool(std::string_view key, bool& out) {
    // Starts from the present value, so an absent key gives the same flag back.
    int32_t number = out ? 1 : 0;
    if (!GetInt(key, number)) return false;
    out = number != 0;
    return true;
}

bool StyleFileReader::GetByte(std::string_view key, uint8_t& out) {
    bool flag = out != 0;
    if (!GetBool(key, flag)) return false;
    out = flag ? 1 : 0;
    return true;
}

bool StyleFileReader::GetColour(std::string_view key, int32_t& out) {
    std::string value;
    bool absent = false;
    if (!ReadPair(key, value, absent)) return false;
    if (absent) return true;
    // "#FF8000" and "16744448" are the same number and give the same colour.
    const uint32_t number = !value.empty() && value[0] == '#'
                                ? ParseHex(std::string_view(value).substr(1))
                                : static_cast<uint32_t>(ParseInt(value));
    ToColourBytes(out, number);
    return true;
}

bool StyleFileReader::GetScaled(std::string_view key, int32_t& out) {
    std::string value;
    bool absent = false;
    if (!ReadPair(key, value, absent)) return false;
    // The product is cut, not rounded: 1.5 becomes 96 and 0.3 becomes 19.
    if (!absent) out = static_cast<int32_t>(64.0f * ParseFloat(value));
    return true;
}

bool StyleFileReader::GetFace(std::string_view key, char (&out)[64]) {
    std::string value;
    bool absent = false;
    if (!ReadPair(key, value, absent)) return false;
    if (absent) return true;
    // At most 63 bytes pass, which leaves room for the final zero. A longer name fails before the
    // field is touched.
    if (value.size() >= sizeof out) return false;
    // Clears the rest of the field too, so nothing of a longer former name stays behind the new
    // one.
    std::memset(out, 0, sizeof out);
    std::memcpy(out, value.data(), value.size());
    return true;
}

bool StyleFileReader::GetText(std::string_view key, std::string& out, bool& absent) {
    std::string value;
    if (!ReadPair(key, value, absent)) return false;
    if (!absent) out = value;
    return true;
}

void StyleFileReader::GetHeaderColour(std::string_view key, int32_t& out, int32_t fallback) {
    const int32_t position = text_.Tell();
    std::string lineKey;
    std::string value;
    bool absent = false;
    if (ReadPair(key, value, absent, &lineKey) && lineKey == key) {
        const uint32_t number = !value.empty() && value[0] == '#'
                                    ? ParseHex(std::string_view(value).substr(1))
                                    : static_cast<uint32_t>(ParseInt(value));
        ToColourBytes(out, number);
        return;
    }
    // Reached on another key, a line without an equals sign or the end of the text; the line is
    // left for the next getter. The fallback is stored as it is, so it must already be in stored
    // byte order.
    text_.Seek(position, 0);
    out = fallback;
}

int32_t StyleFileReader::ScaleFontSize(int32_t size) const {
    // Size 12 gives 21.6, is cut to 21 and then lowered to 20.
    int32_t scaled = static_cast<int32_t>(static_cast<float>(size) * 1.8f);
    if (scaled % 2 != 0) scaled -= 1;
    return scaled;
}

namespace {

// One colour channel from a hue: it rises from p to q over the first sixth of the circle, stays at
// q up to one half, falls back by two thirds and then rests at p. The position is wrapped only
// once, which is enough for a hue from 0 to 1 shifted by a third either way.
float HueChannel(float p, float q, float t) {
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 0.166666f) return p + (q - p) * t * 6.0f;
    if (t < 0.5f) return q;
    if (t < 0.666666f) return p + (q - p) * (0.666666f - t) * 6.0f;
    return p;
}

}  // namespace

int32_t AdjustForTraffic(int32_t colour) {
    const uint32_t bits = static_cast<uint32_t>(colour);
    const uint32_t r8 = bits & 0xFF;
    const uint32_t g8 = (bits >> 8) & 0xFF;
    const uint32_t b8 = (bits >> 16) & 0xFF;
    // Must come before the divisions below: a grey has d == 0, and black and white would also make
    // a saturation divisor zero.
    if (r8 == g8 && g8 == b8) return colour;
    const float r = static_cast<float>(r8) / 255.0f;
    const float g = static_cast<float>(g8) / 255.0f;
    const float b = static_cast<float>(b8) / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    const float lightness = (max + min) * 0.5f;
    float saturation = lightness <= 0.5f ? d / (max + min) : d / (2.0f - max - min);
    float hue;
    if (max == r) {
        // The added 6 keeps the hue from going negative when blue exceeds green.
        hue = ((g - b) / d + (g < b ? 6.0f : 0.0f)) / 6.0f;
    } else if (max == g) {
        hue = ((b - r) / d + 2.0f) / 6.0f;
    } else {
        hue = ((r - g) / d + 4.0f) / 6.0f;
    }
    // Just one step applies: a saturation of 1.0 drops to 0.65 and is not lowered again, though it
    // is still above 0.4. Pure red (255, 0, 0) thus ends as (210, 44, 44).
    if (saturation > 0.8f) {
        saturation -= 0.35f;
    } else if (saturation > 0.4f) {
        saturation -= 0.25f;
    }
    float red = lightness;
    float green = lightness;
    float blue = lightness;
    if (saturation != 0.0f) {
        const float q = lightness < 0.5f ? lightness * (1.0f + saturation)
                                         : lightness + saturation - lightness * saturation;
        const float p = 2.0f * lightness - q;
        red = HueChannel(p, q, hue + 0.333333f);
        green = HueChannel(p, q, hue);
        blue = HueChannel(p, q, hue - 0.333333f);
    }
    const auto byte = [](float channel) {
        return static_cast<uint32_t>(static_cast<int32_t>(channel * 255.0f)) & 0xFF;
    };
    return static_cast<int32_t>(byte(red) | byte(green) << 8 | byte(blue) << 16 |
                                (bits & 0xFF000000u));
}
