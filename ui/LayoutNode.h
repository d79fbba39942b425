#pragma once
// The records that the skin's layout text turns into: one node per control
// line (place, size, alignment, an extra value and the values of the line's
// kind), group nodes that own their children by name, the table of loaded
// dialog trees (one per DIALOG block, by name) and a dialog's reference into
// that table. Nodes live from the load that made them until the next reload
// or FreeLayouts; only a DialogLayoutRef may keep one, and it learns of a
// reload when it resolves again. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class LayoutNode {
public:
    // Kind codes of the control lines.
    static constexpr int32_t kButton = 0;
    static constexpr int32_t kLabel = 1;
    static constexpr int32_t kBox = 2;  // also every DIALOG node
    static constexpr int32_t kPage = 3;
    static constexpr int32_t kCheckBox = 4;
    static constexpr int32_t kFrame = 5;
    static constexpr int32_t kFrameLabelButton = 6;  // the line; its node is kFrameButton
    static constexpr int32_t kListBox = 7;
    static constexpr int32_t kListButton = 8;
    static constexpr int32_t kNaviPanel = 9;
    static constexpr int32_t kPoiButton = 10;
    static constexpr int32_t kPoiList = 11;
    static constexpr int32_t kRouteListBox = 12;
    static constexpr int32_t kSatellitePosition = 13;
    static constexpr int32_t kSatelliteSignal = 14;
    static constexpr int32_t kScrollBar = 15;
    static constexpr int32_t kScrollView = 16;
    static constexpr int32_t kSlider = 17;
    static constexpr int32_t kTitledLabelButton = 18;
    static constexpr int32_t kToolbar = 19;
    static constexpr int32_t kMapView = 20;
    static constexpr int32_t kKeyboard = 21;
    static constexpr int32_t kImageListBox = 22;
    static constexpr int32_t kAnimParams = 23;
    static constexpr int32_t kDlgSwapParams = 24;
    static constexpr int32_t kFrameButton = 25;
    static constexpr int32_t kLaneAssistant = 26;
    static constexpr int32_t kUnknown = 27;

    virtual ~LayoutNode() = default;

    std::string GetName() const { return name; }

    int32_t kind = kUnknown;
    std::string name;
    // Pixels, against the enclosing container.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t alignment = -1;  // -1: none
    int32_t extra = -1;      // per kind; for labels the skin font id
};

// POILIST (field 7) and SCROLLVIEW (1 when field 7 is 1, else 0).
class LayoutValueNode : public LayoutNode {
public:
    int32_t value = -1;
};

// LABEL and CHECKBOX: for labels the text alignment and the UI text id.
class LayoutTextNode : public LayoutNode {
public:
    int32_t textAlignment = -1;
    int32_t textId = -1;
};

// LISTBOX and ROUTELISTBOX: fields 7 to 10 (the flags 1 or 0).
class LayoutListNode : public LayoutNode {
public:
    int32_t firstFlag = 0;
    int32_t firstValue = -1;
    int32_t secondFlag = 1;
    int32_t secondValue = -1;
};

// IMAGELISTBOX: fields 7 to 11.
class LayoutImageListNode : public LayoutNode {
public:
    int32_t values[5] = {120, 90, 2, 25, 10};
};

// ANIMPARAMS and DLGSWAPPARAMS: fields 7 and 8 (for DLGSWAPPARAMS the swap
// animation kinds of opening and closing). Rectangle zero, alignment and
// extra -1.
class LayoutParamNode : public LayoutNode {
public:
    int32_t first = 0;
    int32_t second = 0;
};

// DIALOG, BOX, PAGE, MAPVIEW and the base of every node that holds children.
class LayoutGroupNode : public LayoutNode {
public:
    // The child of that name; none for an empty or unknown name.
    LayoutNode* FindChild(const std::string& childName) const;
    // Takes the child over; a child already holding its name is deleted.
    // Answers the child as stored (none for none).
    LayoutNode* AddChild(std::unique_ptr<LayoutNode> child);
    const std::map<std::string, std::unique_ptr<LayoutNode>>& Children() const { return children_; }
    // The children in the order their lines came (a child that replaced one
    // of its name comes where its own line came).
    const std::vector<LayoutNode*>& InLineOrder() const { return order_; }

private:
    std::map<std::string, std::unique_ptr<LayoutNode>> children_;
    std::vector<LayoutNode*> order_;
};

// FRAME: field 7.
class LayoutFrameNode : public LayoutGroupNode {
public:
    int32_t value = -1;
};

// TOOLBAR (orientation 1 row, else column; spacing), and the first three
// numbers of the button, keyboard and frame-button records.
class LayoutToolbarNode : public LayoutGroupNode {
public:
    int32_t orientation = -1;
    int32_t value = -1;
    int32_t spacing = -1;
};

// BUTTON, LABELBUTTON (fields 7 to 9 in the tool-bar numbers: the image ids
// of the normal, pressed and disabled states; 10 to 15; text 16),
// LISTBUTTON, TITLEDLABELBUTTON (10 and 11 only) and NAVIPANEL (7 to 9 only).
class LayoutButtonNode : public LayoutToolbarNode {
public:
    int32_t values[6] = {-1, -1, -1, -1, -1, -1};
    std::string text;
};

// KEYBOARD: the tool-bar numbers hold fields 8, 9 and 10.
class LayoutKeyboardNode : public LayoutToolbarNode {
public:
    std::vector<std::string> keys;       // one character each, UTF-8
    std::vector<int32_t> keyPositions;   // pixels
    std::vector<std::string> shiftKeys;  // one character each, UTF-8
    int32_t first = -1;                  // field 7
    int32_t keyX = -1;                   // field 13, pixels
    int32_t keyY = -1;                   // field 14, pixels
    int32_t field11 = -1;
    int32_t keyCount = -1;  // field 12
    int32_t trailing[2] = {-1, -1};
};

// FRAMEBUTTON and FRAMELABELBUTTON: fields 10 to 16 (12 and 13 in pixels of
// the control's own size), list A and list B (triples one after another).
class LayoutFrameButtonNode : public LayoutToolbarNode {
public:
    int32_t values[7] = {-1, -1, 0, 0, -1, -1, -1};
    std::vector<int32_t> listA;
    std::vector<int32_t> listB;
};

// The loaded dialog trees by DIALOG name, empty before start-up; filled by
// LoadLayouts and emptied by it and by FreeLayouts (ui/LayoutLoader.h).
extern std::map<std::string, std::unique_ptr<LayoutGroupNode>> LoadedLayoutTable;

// How often the table has been emptied: references resolved before the
// current count hold deleted nodes.
uint32_t LayoutGeneration();
// Empties the table and counts a new generation (for the reader).
void ClearLoadedLayouts();

// A dialog's link to its tree in the table.
class DialogLayoutRef {
public:
    explicit DialogLayoutRef(std::string layoutName = "") : name_(std::move(layoutName)) {}

    void SetName(const std::string& layoutName) { name_ = layoutName; }
    const std::string& Name() const { return name_; }
    // Looks the name up: found, the node is stored and 1 answered; else 0,
    // and the node stays unless the layouts were reloaded since (then none).
    int Resolve();
    // The resolved dialog node; none before Resolve found one and after a
    // reload (until resolved again).
    LayoutGroupNode* Node() const;

private:
    std::string name_;
    LayoutGroupNode* node_ = nullptr;
    uint32_t generation_ = 0;
};
