/*
 * Turns the layout text of a skin into trees of nodes, one tree per DIALOG block, stored under the
 * dialog's name in LoadedLayoutTable. LoadLayouts finds the text for a screen size and passes it
 * to ReadLayoutText, whose Reader goes through it line by line and follows BEGIN and END with a
 * stack of open groups. A control line is matched to a keyword, split into Fields and built by
 * MakeNode. Percentages become pixels during reading, measured against the enclosing group, so the
 * trees fit one screen size. lastSize remembers that size and lets a repeated request return
 * early.
 */
#include "ui/LayoutLoader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/NumberText.h"
#include "base/TextEncoding.h"
#include "graphics/ByteBuffer.h"
#include "ui/LayoutNode.h"
#include "ui/SkinManager.h"

namespace {

// Buffer of one line with its terminating zero.
constexpr int32_t kLineBuffer = 1024;
// Groups nested deeper are ignored with their lines: trees are deleted
// recursively, and no skin nests anywhere near this.
constexpr int kMaxDepth = 64;

// The control keywords in the order in which they are tested as prefixes.
struct Keyword {
    const char* word;
    int32_t code;
};
// The first match wins, so a longer word must stand before its own prefix. With LABEL ahead of
// LABELBUTTON, a LABELBUTTON line would be read as a label and its fields would start in the
// middle of the keyword. The same holds for FRAMELABELBUTTON and FRAMEBUTTON before FRAME.
constexpr Keyword kKeywords[] = {
    {"BUTTON", LayoutNode::kButton},
    {"LABELBUTTON", LayoutNode::kButton},
    {"LABEL", LayoutNode::kLabel},
    {"BOX", LayoutNode::kBox},
    {"PAGE", LayoutNode::kPage},
    {"CHECKBOX", LayoutNode::kCheckBox},
    {"FRAMELABELBUTTON", LayoutNode::kFrameLabelButton},
    {"FRAMEBUTTON", LayoutNode::kFrameButton},
    {"FRAME", LayoutNode::kFrame},
    {"LISTBOX", LayoutNode::kListBox},
    {"LISTBUTTON", LayoutNode::kListButton},
    {"NAVIPANEL", LayoutNode::kNaviPanel},
    {"POIBUTTON", LayoutNode::kPoiButton},
    {"POILIST", LayoutNode::kPoiList},
    {"ROUTELISTBOX", LayoutNode::kRouteListBox},
    {"SATELLITEPOSITION", LayoutNode::kSatellitePosition},
    {"SATELLITESIGNAL", LayoutNode::kSatelliteSignal},
    {"SCROLLBAR", LayoutNode::kScrollBar},
    {"SCROLLVIEW", LayoutNode::kScrollView},
    {"SLIDER", LayoutNode::kSlider},
    {"TITLEDLABELBUTTON", LayoutNode::kTitledLabelButton},
    {"TOOLBAR", LayoutNode::kToolbar},
    {"MAPVIEW", LayoutNode::kMapView},
    {"KEYBOARD", LayoutNode::kKeyboard},
    {"IMAGELISTBOX", LayoutNode::kImageListBox},
    {"ANIMPARAMS", LayoutNode::kAnimParams},
    {"DLGSWAPPARAMS", LayoutNode::kDlgSwapParams},
    {"LANEASSISTANT", LayoutNode::kLaneAssistant},
};

// The frame images of the short form of a frame button.
constexpr int32_t kFrameLabelImages[3] = {226, 244, 226};

// substr shortens itself to the text, so a text shorter than the word simply compares unequal.
bool StartsWith(std::string_view text, std::string_view word) {
    return text.substr(0, word.size()) == word;
}

// Pixel values are kept within this far beyond any screen, so that the sums
// elements make of nested positions and sizes cannot overflow.
constexpr int32_t kMaxPixels = 1 << 20;

// Takes the wide type so that a percentage result is limited before it is narrowed to 32 bits, not
// after.
int32_t ClampPixels(__int128 value) {
    if (value < -kMaxPixels) return -kMaxPixels;
    if (value > kMaxPixels) return kMaxPixels;
    return static_cast<int32_t>(value);
}

// A code point as a one-character UTF-8 text; empty when it is no character.
std::string CharacterText(int32_t codePoint) {
    // 0x10FFFF is the last Unicode code point, and D800 to DFFF are surrogates, which have no
    // UTF-8 form.
    if (codePoint < 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::string();
    }
    char bytes[6];
    const int n = EncodeUtf8(static_cast<uint32_t>(codePoint), bytes);
    return std::string(bytes, static_cast<size_t>(n));
}

struct Size {
    int32_t width;
    int32_t height;
};

// The fields of one control line after its keyword.
class Fields {
public:
    // Skips the keyword, one separator and further spaces, then cuts at commas. Spaces around
    // later fields are kept, and "a,,b" gives three fields, the middle one empty. The std::min
    // keeps the start inside a line that ends with its keyword, as substr throws beyond the end.
    Fields(std::string_view line, size_t keywordLength) {
        size_t at = std::min(line.size(), keywordLength + 1);  // one separator
        while (at < line.size() && line[at] == ' ') ++at;
        std::string_view rest = line.substr(at);
        // The loop ends when nothing follows a comma, so "a,b," counts as two fields, not three.
        // The count checks in MakeNode and MakeKeyboard depend on this.
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            if (comma == std::string_view::npos) {
                fields_.emplace_back(rest);
                break;
            }
            fields_.emplace_back(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
    }

    // Signed and 64 bits wide, so that callers can add counts read from the text to an index
    // without overflow and compare the sum here.
    int64_t Count() const { return static_cast<int64_t>(fields_.size()); }
    bool Has(int64_t i) const { return i >= 0 && i < Count(); }
    std::string Text(int64_t i) const { return Has(i) ? fields_[size_t(i)] : std::string(); }
    // The default stands in for a missing field only; one that is present but empty still goes
    // through ParseInt.
    int32_t Int(int64_t i, int32_t otherwise) const {
        return Has(i) ? ParseInt(fields_[size_t(i)]) : otherwise;
    }
    int32_t Coordinate(int64_t i, int32_t dimension, int32_t otherwise) const {
        return Has(i) ? ParseLayoutCoordinate(fields_[size_t(i)], dimension) : otherwise;
    }
    // 1 when the field reads 1, 0 when it reads otherwise, the default when
    // it is missing.
    int32_t Flag(int64_t i, int32_t otherwise) const {
        return Has(i) ? (ParseInt(fields_[size_t(i)]) == 1 ? 1 : 0) : otherwise;
    }

private:
    std::vector<std::string> fields_;
};

// Fields 0 to 6 are common to the control lines. Horizontal values are measured against the
// enclosing width and vertical ones against its height; a missing coordinate is 0, a missing
// alignment or extra -1.
void ReadBase(LayoutNode& node, const Fields& f, Size enclosing) {
    node.name = f.Text(0);
    node.x = f.Coordinate(1, enclosing.width, 0);
    node.y = f.Coordinate(2, enclosing.height, 0);
    node.width = f.Coordinate(3, enclosing.width, 0);
    node.height = f.Coordinate(4, enclosing.height, 0);
    node.alignment = f.Int(5, -1);
    node.extra = f.Int(6, -1);
}

// Fields 10 and up go to values[0] and up: six of them for kButton, which also has a text in field
// 16, and two for the other codes. A kNaviPanel line ends after field 9.
std::unique_ptr<LayoutNode> MakeButton(int32_t code, const Fields& f) {
    auto node = std::make_unique<LayoutButtonNode>();
    node->orientation = f.Int(7, -1);
    node->value = f.Int(8, -1);
    node->spacing = f.Int(9, -1);
    if (code == LayoutNode::kNaviPanel) return node;
    const int last = code == LayoutNode::kButton ? 15 : 11;
    for (int i = 10; i <= last; ++i) node->values[i - 10] = f.Int(i, -1);
    if (code == LayoutNode::kButton) node->text = f.Text(16);
    return node;
}

// Lists whose counts claim more fields than the line holds keep the fields
// present (list B whole triples only).
std::unique_ptr<LayoutNode> MakeFrameButton(const Fields& f, const LayoutNode& base) {
    auto node = std::make_unique<LayoutFrameButtonNode>();
    node->orientation = f.Int(7, -1);
    node->value = f.Int(8, -1);
    node->spacing = f.Int(9, -1);
    node->values[0] = f.Int(10, -1);
    node->values[1] = f.Int(11, -1);
    node->values[2] = f.Coordinate(12, base.width, 0);
    node->values[3] = f.Coordinate(13, base.height, 0);
    for (int i = 14; i <= 16; ++i) node->values[i - 10] = f.Int(i, -1);
    // A negative count is taken as 0. With count 2 in field 17 the texts are fields 18 and 19,
    // field 20 holds the number of triples, and the first triple is fields 21 to 23.
    const int64_t countA = std::max<int64_t>(f.Int(17, 0), 0);
    int64_t at = 18;
    for (int64_t i = 0; i < countA && f.Has(at + i); ++i) node->listA.push_back(f.Int(at + i, 0));
    // Moves on by the claimed count, not by the number of fields found. If list A runs past the
    // end of the line, the triple count is missing as well and reads as 0.
    at += countA;
    const int64_t triples = std::max<int64_t>(f.Int(at, 0), 0);
    ++at;
    // Testing the last field of a triple is enough, since fields are numbered without gaps; a
    // partial triple is left out.
    for (int64_t i = 0; i < triples && f.Has(at + 3 * i + 2); ++i) {
        for (int64_t j = 0; j < 3; ++j) node->listB.push_back(f.Int(at + 3 * i + j, 0));
    }
    return node;
}

// Fills the same node type as the long form. The extra field serves as font of both caption and
// text, and the text id in field 8 becomes the single entry of list A. Equal normal and disabled
// image ids make LabelButton veil the frame when it is disabled.
std::unique_ptr<LayoutNode> MakeFrameLabelButton(const LayoutNode& base, const Fields& f) {
    auto node = std::make_unique<LayoutFrameButtonNode>();
    node->orientation = kFrameLabelImages[0];
    node->value = kFrameLabelImages[1];
    node->spacing = kFrameLabelImages[2];
    node->values[0] = base.extra;
    node->values[1] = -1;
    node->values[2] = 0;
    node->values[3] = 0;
    node->values[4] = f.Int(7, -1);
    node->values[5] = base.extra;
    node->values[6] = -1;
    node->listA.push_back(f.Int(8, -1));
    return node;
}

// The line has two parts of variable length, so the position p marks the last field consumed so
// far and later parts are counted from it.
std::unique_ptr<LayoutNode> MakeKeyboard(const Fields& f, Size enclosing) {
    auto node = std::make_unique<LayoutKeyboardNode>();
    node->first = f.Int(7, -1);
    node->orientation = f.Int(8, -1);
    node->value = f.Int(9, -1);
    node->spacing = f.Int(10, -1);
    node->field11 = f.Int(11, -1);
    node->keyCount = f.Int(12, -1);
    node->keyX = f.Coordinate(13, enclosing.width, -1);
    node->keyY = f.Coordinate(14, enclosing.height, -1);
    const int64_t count = f.Int(15, 0);
    int64_t p = 15;
    // Keys are taken only if the whole list is present; otherwise p stays at 15 and the next part
    // is looked for right behind the count.
    if (count > 0 && f.Count() > 15 + count) {
        for (int64_t i = 16; i <= 15 + count; ++i) node->keys.push_back(CharacterText(f.Int(i, 0)));
        p = 15 + count;
    }
    // One position and one shift character per key except one. Widening before the subtraction
    // keeps the smallest 32-bit value from overflowing.
    const int64_t m = std::max<int64_t>(int64_t(node->keyCount) - 1, 0);
    // With 3 keys in fields 16 to 18, p is 18. For keyCount 3, m is 2: the positions are fields 19
    // and 20, the shift characters 21 and 22, and the trailing values 23 and 24.
    if (m > 0 && f.Count() > p + 2 * m) {
        for (int64_t i = 1; i <= m; ++i) {
            node->keyPositions.push_back(f.Coordinate(p + i, enclosing.width, 0));
            node->shiftKeys.push_back(CharacterText(f.Int(p + m + i, 0)));
        }
    }
    // When the positions did not fit into the line, q lies at or beyond its end, so both trailing
    // values become -1.
    const int64_t q = p + 2 * m;
    node->trailing[0] = f.Int(q + 1, -1);
    node->trailing[1] = f.Int(q + 2, -1);
    return node;
}

// The node of a control line of that code (none under 7 fields).
std::unique_ptr<LayoutNode> MakeNode(int32_t code, const Fields& f, Size enclosing) {
    // The seven common fields are required for each code, and a shorter line gives no node. The
    // common part is read into a temporary base, because the node type is known only after the
    // switch and some builders need the base already.
    if (f.Count() < 7) return nullptr;
    LayoutNode base;
    ReadBase(base, f, enclosing);
    std::unique_ptr<LayoutNode> node;
    switch (code) {
        case LayoutNode::kButton:
        case LayoutNode::kListButton:
        case LayoutNode::kNaviPanel:
        case LayoutNode::kTitledLabelButton:
            node = MakeButton(code, f);
            break;
        case LayoutNode::kLabel:
        case LayoutNode::kCheckBox: {
            auto text = std::make_unique<LayoutTextNode>();
            text->textAlignment = f.Int(7, -1);
            text->textId = f.Int(8, -1);
            node = std::move(text);
            break;
        }
        case LayoutNode::kBox:
        case LayoutNode::kPage:
        case LayoutNode::kMapView:
            node = std::make_unique<LayoutGroupNode>();
            break;
        case LayoutNode::kFrame: {
            auto frame = std::make_unique<LayoutFrameNode>();
            frame->value = f.Int(7, -1);
            node = std::move(frame);
            break;
        }
        case LayoutNode::kFrameButton:
            node = MakeFrameButton(f, base);
            break;
        case LayoutNode::kFrameLabelButton:
            node = MakeFrameLabelButton(base, f);
            break;
        case LayoutNode::kListBox:
        case LayoutNode::kRouteListBox: {
            auto list = std::make_unique<LayoutListNode>();
            list->firstFlag = f.Flag(7, 0);
            list->firstValue = f.Int(8, -1);
            list->secondFlag = f.Flag(9, 1);
            list->secondValue = f.Int(10, -1);
            node = std::move(list);
            break;
        }
        case LayoutNode::kPoiList: {
            auto value = std::make_unique<LayoutValueNode>();
            value->value = f.Int(7, -1);
            node = std::move(value);
            break;
        }
        case LayoutNode::kScrollView: {
            auto value = std::make_unique<LayoutValueNode>();
            value->value = f.Flag(7, 0);
            node = std::move(value);
            break;
        }
        case LayoutNode::kToolbar: {
            auto bar = std::make_unique<LayoutToolbarNode>();
            bar->orientation = f.Int(7, -1);
            bar->value = f.Int(8, -1);
            bar->spacing = f.Int(9, -1);
            node = std::move(bar);
            break;
        }
        case LayoutNode::kKeyboard:
            node = MakeKeyboard(f, enclosing);
            break;
        case LayoutNode::kImageListBox: {
            auto images = std::make_unique<LayoutImageListNode>();
            // The first two values are taken as a pair: with only field 7 present, both keep what
            // the node was created with.
            if (f.Count() >= 9) {
                images->values[0] = f.Int(7, 120);
                images->values[1] = f.Int(8, 90);
            }
            images->values[2] = f.Int(9, 2);
            images->values[3] = f.Int(10, 25);
            images->values[4] = f.Int(11, 10);
            node = std::move(images);
            break;
        }
        case LayoutNode::kAnimParams:
        case LayoutNode::kDlgSwapParams: {
            auto params = std::make_unique<LayoutParamNode>();
            const bool anim = code == LayoutNode::kAnimParams;
            params->first = f.Int(7, anim ? 1000 : 0);
            params->second = f.Int(8, 0);
            params->kind = code;
            params->name = base.name;
            // Leaves before the common part is copied, which is why kind and name are set here.
            return params;  // place, alignment and extra are not kept
        }
        default:
            node = std::make_unique<LayoutNode>();
            break;
    }
    // The short form is stored under the kind of the long one. LabelButton::ApplyLayout accepts
    // only kFrameButton, so without this change it would ignore the frame part of the node.
    node->kind = code == LayoutNode::kFrameLabelButton ? LayoutNode::kFrameButton : code;
    node->name = std::move(base.name);
    node->x = base.x;
    node->y = base.y;
    node->width = base.width;
    node->height = base.height;
    node->alignment = base.alignment;
    node->extra = base.extra;
    return node;
}

// length is written only on a match; with kUnknown the caller must not use it.
int32_t KeywordCode(std::string_view text, size_t& length) {
    for (const Keyword& k : kKeywords) {
        if (StartsWith(text, k.word)) {
            length = std::strlen(k.word);
            return k.code;
        }
    }
    return LayoutNode::kUnknown;
}

// Holds the state of one pass over the text. Outside a dialog lines are ignored until the next
// DIALOG; inside one, depth_ counts the open BEGINs, the dialog's own included.
class Reader {
public:
    Reader(ByteBuffer& text, Size screen) : text_(text), screen_(screen) {}

    void Run() {
        std::string line;
        while (NextLine(line)) Handle(line);
    }

private:
    // The end is tested before reading, so an empty line in the middle of the text is delivered as
    // a line and does not stop Run.
    bool NextLine(std::string& line) {
        if (text_.Cursor() == text_.End()) return false;
        char buffer[kLineBuffer];
        text_.ReadLine(buffer, kLineBuffer);
        line.assign(buffer);
        return true;
    }

    // Counts spaces only; a line indented with tabs matches no keyword.
    static size_t Blanks(std::string_view line) {
        size_t n = 0;
        while (n < line.size() && line[n] == ' ') ++n;
        return n;
    }

    void Handle(const std::string& line) {
        const std::string_view rest = std::string_view(line).substr(Blanks(line));
        // Tested before inside_ and skip_, so a block whose END is missing, even inside an ignored
        // group, cannot swallow the next dialog.
        if (StartsWith(rest, "DIALOG")) {
            StartDialog(line);
            return;
        }
        if (!inside_) return;
        const bool begin = StartsWith(rest, "BEGIN");
        const bool end = !begin && StartsWith(rest, "END");
        // Only BEGIN and END matter in an ignored group. After skip_ is 1, the lines BEGIN, END,
        // END take it to 2, 1 and 0, and the line after that is read normally again.
        if (skip_ > 0) {
            if (begin) ++skip_;
            if (end) --skip_;
            return;
        }
        if (begin) {
            OpenGroup();
        } else if (end) {
            CloseGroup();
        } else {
            ControlLine(rest);
        }
    }

    // A block that is still open is dropped. A DIALOG line standing where
    // the BEGIN should be starts its own block.
    void StartDialog(const std::string& dialogLine) {
        std::string line = dialogLine;
        for (;;) {
            Reset();
            dialog_ = std::make_unique<LayoutGroupNode>();
            dialog_->kind = LayoutNode::kBox;
            // Seven characters are the word DIALOG and one separator; a line no longer than that
            // gives an empty name.
            dialog_->name = line.size() > 7 ? line.substr(7) : std::string();
            const size_t column = Blanks(line);
            if (!NextLine(line)) return;
            // The CAPTION line is optional and recognised only at the same indentation as DIALOG;
            // its text is not kept.
            if (Blanks(line) == column &&
                StartsWith(std::string_view(line).substr(column), "CAPTION")) {
                if (!NextLine(line)) return;
            }
            if (StartsWith(line, "BEGIN")) {
                inside_ = true;
                // The screen is the reference size for the controls directly in the dialog. From
                // here on sizes_ has one entry more than groups_, and depth_ equals the size of
                // sizes_.
                sizes_.push_back(screen_);
                depth_ = 1;
                return;
            }
            if (!StartsWith(std::string_view(line).substr(Blanks(line)), "DIALOG")) return;
        }
    }

    // recent_ and groups_ point into the tree owned by dialog_, so they have to be cleared
    // together with it.
    void Reset() {
        dialog_.reset();
        inside_ = false;
        depth_ = 0;
        skip_ = 0;
        recent_ = nullptr;
        groups_.clear();
        sizes_.clear();
    }

    // Opens the children of the most recent node; a BEGIN after no node, or
    // after one that cannot hold children, or nested too deep is ignored
    // with the lines up to its END.
    void OpenGroup() {
        // The cast also gives null for a null recent_, which covers a BEGIN with no control before
        // it.
        auto* group = dynamic_cast<LayoutGroupNode*>(recent_);
        if (!group || depth_ >= kMaxDepth) {
            skip_ = 1;
            return;
        }
        groups_.push_back(group);
        // A page passes on the size around it, so percentages on it refer to the enclosing group.
        // For other groups they refer to the group itself: 50p in a box 200 wide is 100.
        if (group->kind == LayoutNode::kPage) {
            sizes_.push_back(sizes_.back());
        } else {
            sizes_.push_back({group->width, group->height});
        }
        ++depth_;
    }

    // An END at depth 1 closes the dialog itself. Its tree is stored only then, so a block without
    // its END never reaches the table.
    void CloseGroup() {
        if (!groups_.empty()) groups_.pop_back();
        if (!sizes_.empty()) sizes_.pop_back();
        if (depth_ > 1) {
            --depth_;
            return;
        }
        const std::string name = dialog_->name;
        // A later dialog of the same name takes the place of the earlier one.
        LoadedLayoutTable[name] = std::move(dialog_);
        Reset();
    }

    void ControlLine(std::string_view line) {
        size_t length = 0;
        const int32_t code = KeywordCode(line, length);
        // An unknown control leaves recent_ unchanged, so a BEGIN after it refers to the last
        // control that was recognised.
        if (code == LayoutNode::kUnknown) return;
        const Fields fields(line, length);
        std::unique_ptr<LayoutNode> node = MakeNode(code, fields, sizes_.back());
        if (!node) return;
        // With no group open the control belongs to the dialog. The parent takes the node over,
        // and recent_ keeps a plain pointer for a BEGIN that may follow.
        LayoutGroupNode* parent = groups_.empty() ? dialog_.get() : groups_.back();
        recent_ = parent->AddChild(std::move(node));
    }

    ByteBuffer& text_;
    const Size screen_;
    std::unique_ptr<LayoutGroupNode> dialog_;
    bool inside_ = false;
    int depth_ = 0;
    int skip_ = 0;  // open BEGINs of an ignored group
    LayoutNode* recent_ = nullptr;
    std::vector<LayoutGroupNode*> groups_;
    std::vector<Size> sizes_;
};

// Size of the layouts read last by LoadLayouts; empty when there are none or the last attempt
// failed.
std::optional<Size> lastSize;

}  // namespace

// Without a p the field is a pixel number, cut at the point: "12.7" is 12. With a p it is a
// percentage of dimension, and a number after a following minus is subtracted as pixels: "50p-10"
// of 800 is 390.
int32_t ParseLayoutCoordinate(std::string_view field, int32_t dimension) {
    const size_t p = field.find('p');
    if (p == std::string_view::npos) return ClampPixels(ParseInt(field.substr(0, field.find('.'))));
    const std::string_view number = field.substr(0, p);
    const size_t point = number.find('.');
    const int64_t whole = ParseInt(number.substr(0, point));
    int64_t hundredths = 0;
    if (point != std::string_view::npos) {
        // At most two decimals count. A single digit means tenths and is scaled, so "12.5p" gives
        // 50 hundredths and not 5.
        const std::string_view digits = number.substr(point + 1, 2);
        hundredths = ParseInt(digits);
        if (digits.size() == 1) hundredths *= 10;
        if (hundredths < 0 || hundredths > 99) hundredths = 0;
    }
    // Both factors are 16.16 fixed point, so the product carries 32 fraction bits, removed in two
    // rounded shifts of 16. For "12.5p" of 800, percent is 819200, unit is 524288, the first shift
    // leaves 6553600 and the second 100.
    const int64_t percent = whole * 65536 + hundredths * 65536 / 100;
    const int64_t unit = int64_t(dimension) * 65536 / 100;
    // Each factor can exceed 32 bits, so their product may not fit into 64.
    const __int128 product = __int128(percent) * unit;
    const __int128 rounded = (product + 32768) >> 16;
    __int128 result = (rounded + 32768) >> 16;
    const std::string_view after = field.substr(p + 1);
    const size_t minus = after.find('-');
    if (minus != std::string_view::npos) result -= ParseInt(after.substr(minus + 1));
    return ClampPixels(result);
}

// Replaces the loaded layouts; width and height are the size against which percentages at dialog
// level are resolved.
void ReadLayoutText(ByteBuffer& text, int32_t width, int32_t height) {
    ClearLoadedLayouts();
    Reader(text, {width, height}).Run();
}

// Answers true at once when this size is already loaded, unless force is set. In that case skin is
// not looked at and may even be null.
bool LoadLayouts(const SkinManager* skin, int32_t width, int32_t height, bool force) {
    if (!force && lastSize && lastSize->width == width && lastSize->height == height) return true;
    // A size whose layout could not be read is not remembered: a failure
    // must not answer true for that size later.
    lastSize.reset();
    // Clears before the steps that can fail, so a failed call leaves no layouts of the former size
    // behind.
    ClearLoadedLayouts();
    if (!skin) return false;
    const int32_t id = skin->FindLayoutId(width, height);
    if (id == -1) return false;
    std::unique_ptr<ByteBuffer> text = skin->GetLayoutText(id);
    if (!text) return false;
    ReadLayoutText(*text, width, height);
    // Set last, when the text has been read, so an early return above leaves it empty and the next
    // call tries again.
    lastSize = Size{width, height};
    return true;
}

// The size must be forgotten along with the trees; otherwise LoadLayouts would answer true for it
// with an empty table.
void FreeLayouts() {
    ClearLoadedLayouts();
    lastSize.reset();
}
