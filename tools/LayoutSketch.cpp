#include "tools/LayoutSketch.h"

#include <algorithm>

#include "tools/PixelFont.h"

namespace {

// Keywords in the order the program tests them; the first prefix wins.
constexpr const char* kKeywords[] = {
    "BUTTON",
    "LABELBUTTON",
    "LABEL",
    "BOX",
    "PAGE",
    "CHECKBOX",
    "FRAMELABELBUTTON",
    "FRAMEBUTTON",
    "FRAME",
    "LISTBOX",
    "LISTBUTTON",
    "NAVIPANEL",
    "POIBUTTON",
    "POILIST",
    "ROUTELISTBOX",
    "SATELLITEPOSITION",
    "SATELLITESIGNAL",
    "SCROLLBAR",
    "SCROLLVIEW",
    "SLIDER",
    "TITLEDLABELBUTTON",
    "TOOLBAR",
    "MAPVIEW",
    "KEYBOARD",
    "IMAGELISTBOX",
    "ANIMPARAMS",
    "DLGSWAPPARAMS",
    "LANEASSISTANT",
};

constexpr uint32_t kDepthColours[] = {0xFF40C0FF, 0xFF40FF40, 0xFFFF60FF, 0xFF40FFFF};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

const char* Keyword(std::string_view body) {
    for (const char* keyword : kKeywords) {
        if (StartsWith(body, keyword)) return keyword;
    }
    return nullptr;
}

// Digits of the text with blanks ignored and an optional leading minus;
// anything else makes the whole text 0.
int64_t Integer(std::string_view text) {
    int64_t value = 0;
    bool negative = false, digits = false;
    for (char c : text) {
        if (c == ' ') continue;
        if (c == '-' && !digits && !negative) {
            negative = true;
        } else if (c >= '0' && c <= '9') {
            value = std::min<int64_t>(value * 10 + (c - '0'), int64_t(1) << 31);
            digits = true;
        } else {
            return 0;
        }
    }
    return negative ? -value : value;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::string_view line = text.substr(start, end - start);
        // Longer lines are read in pieces of 1023 characters.
        while (line.size() > 1023) {
            lines.push_back(line.substr(0, 1023));
            line.remove_prefix(1023);
        }
        lines.push_back(line);
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
    return lines;
}

std::vector<std::string_view> Fields(std::string_view rest) {
    std::vector<std::string_view> fields;
    size_t from = 0;
    while (from < rest.size()) {
        size_t comma = rest.find(',', from);
        if (comma == std::string_view::npos) comma = rest.size();
        fields.push_back(rest.substr(from, comma - from));
        from = comma + 1;
    }
    return fields;
}

struct Group {
    int32_t x, y;           // the group's screen origin
    int32_t width, height;  // what its children are relative to
};

}  // namespace

int32_t SketchCoordinate(std::string_view field, int32_t dimension) {
    const size_t p = field.find('p');
    if (p == std::string_view::npos)
        return static_cast<int32_t>(Integer(field.substr(0, field.find('.'))));
    const std::string_view number = field.substr(0, p);
    const size_t point = number.find('.');
    const int64_t whole = Integer(number.substr(0, point));
    int64_t fraction = 0;
    if (point != std::string_view::npos) {
        const std::string_view digits = number.substr(point + 1, 2);
        fraction = Integer(digits) * (digits.size() == 1 ? 10 : 1);
    }
    const int64_t percent = whole * 65536 + fraction * 65536 / 100;
    const int64_t d = static_cast<int64_t>(dimension) * 65536 / 100;
    const int64_t r = (percent * d + 32768) >> 16;
    int64_t result = (r + 32768) >> 16;
    const size_t minus = field.find('-', p);
    if (minus != std::string_view::npos) result -= Integer(field.substr(minus + 1));
    return static_cast<int32_t>(result);
}

std::vector<SketchBlock> SketchLayout(std::string_view text, int32_t width, int32_t height) {
    std::vector<SketchBlock> blocks;
    const std::vector<std::string_view> lines = Lines(text);
    SketchBlock block;
    std::vector<Group> groups;
    bool inside = false;
    SketchControl recent;
    bool haveRecent = false;
    Group recentContainer{};
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string_view body =
            line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (StartsWith(line, "DIALOG")) {
            block = SketchBlock{std::string(line.substr(std::min<size_t>(7, line.size()))), {}};
            inside = false;
            haveRecent = false;
            groups.clear();
            if (i + 1 < lines.size() && StartsWith(lines[i + 1], "CAPTION")) ++i;
            if (i + 1 < lines.size() && StartsWith(lines[i + 1], "BEGIN")) {
                ++i;
                inside = true;
                groups.push_back({0, 0, width, height});
            }
            continue;
        }
        if (!inside) continue;
        if (StartsWith(body, "BEGIN")) {
            // A PAGE's children are relative to the page's own container.
            if (!haveRecent) {
                groups.push_back(groups.back());
            } else if (recent.kind == "PAGE") {
                groups.push_back(
                    {recent.x, recent.y, recentContainer.width, recentContainer.height});
            } else {
                groups.push_back({recent.x, recent.y, recent.width, recent.height});
            }
            continue;
        }
        if (StartsWith(body, "END")) {
            groups.pop_back();
            if (groups.empty()) {
                blocks.push_back(std::move(block));
                block = SketchBlock{};
                inside = false;
            }
            continue;
        }
        const char* keyword = Keyword(body);
        if (keyword == nullptr) continue;
        const size_t skip = std::string_view(keyword).size() + 1;
        const std::vector<std::string_view> fields =
            Fields(body.size() > skip
                       ? body.substr(std::min(body.find_first_not_of(' ', skip), body.size()))
                       : std::string_view());
        if (fields.size() < 7) continue;
        const Group& parent = groups.back();
        SketchControl control;
        control.kind = keyword;
        control.name = std::string(fields[0]);
        control.depth = static_cast<int32_t>(groups.size()) - 1;
        control.extra = static_cast<int32_t>(Integer(fields[6]));
        if (control.kind != "ANIMPARAMS" && control.kind != "DLGSWAPPARAMS") {
            control.x = parent.x + SketchCoordinate(fields[1], parent.width);
            control.y = parent.y + SketchCoordinate(fields[2], parent.height);
            control.width = SketchCoordinate(fields[3], parent.width);
            control.height = SketchCoordinate(fields[4], parent.height);
        }
        recent = control;
        recentContainer = parent;
        haveRecent = true;
        block.controls.push_back(std::move(control));
    }
    return blocks;
}

void DrawSketch(const SketchBlock& block, std::vector<uint32_t>& pixels, int32_t width,
                int32_t height, int32_t scale) {
    auto put = [&](int32_t x, int32_t y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = colour;
    };
    for (const SketchControl& c : block.controls) {
        if (c.width <= 0 || c.height <= 0) continue;
        const uint32_t colour = kDepthColours[c.depth % 4];
        for (int32_t x = c.x; x < c.x + c.width; ++x) {
            put(x, c.y, colour);
            put(x, c.y + c.height - 1, colour);
        }
        for (int32_t y = c.y; y < c.y + c.height; ++y) {
            put(c.x, y, colour);
            put(c.x + c.width - 1, y, colour);
        }
        DrawPixelText(pixels, width, height, c.x + 2 * scale, c.y + 2 * scale, c.name, scale,
                      colour);
    }
}
