// The skin layout text: coordinates, keywords, block structure and the
// values of each kind, read from small inline texts.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/ByteBuffer.h"
#include "support/TempDeviceRoot.h"
#include "tools/PackArchiveWriter.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutNode.h"
#include "ui/SkinManager.h"

namespace {

// Pins down the grammar of the layout text and the node each control line turns into. Read parses
// a text into the global LoadedLayoutTable, replacing what was there, and Dialog and Node then
// look up the results by name or path. Percentages are resolved while parsing, against the screen
// or the enclosing group, so nodes hold plain pixels and a new screen size needs a new parse. The
// last test goes through LoadLayouts instead, which takes the text from the selected skin and
// remembers the size it loaded.
class LayoutLoaderTest : public ::testing::Test {
protected:
    // The table outlives the fixture, so it is emptied here for the next test.
    ~LayoutLoaderTest() override { FreeLayouts(); }

    // The buffer is gone when this returns; what the tests look at afterwards belongs to the nodes
    // in the table.
    static void Read(const std::string& text, int32_t width = 320, int32_t height = 240) {
        ByteBuffer buffer(text.data(), int32_t(text.size()));
        ReadLayoutText(buffer, width, height);
    }
    // The table keeps ownership, so the pointer ends with the next Read.
    static LayoutGroupNode* Dialog(const std::string& name) {
        auto it = LoadedLayoutTable.find(name);
        return it == LoadedLayoutTable.end() ? nullptr : it->second.get();
    }
    // The node reached from a dialog by names separated by '/'.
    static const LayoutNode* Node(const std::string& path) {
        // Null means the first name is still to come: that one is a dialog from the table, the
        // later ones are children of the node before.
        const LayoutNode* node = nullptr;
        size_t from = 0;
        for (;;) {
            const size_t slash = path.find('/', from);
            // For the last name slash is npos; npos less from still reaches past the end, so
            // substr takes the rest.
            const std::string name = path.substr(from, slash - from);
            if (!node) {
                node = Dialog(name);
            } else {
                // A node that is not a group has no children, so a path leading through it gives
                // null instead of a bad cast.
                auto* group = dynamic_cast<const LayoutGroupNode*>(node);
                node = group ? group->FindChild(name) : nullptr;
            }
            // Has to come before the step past the slash: npos + 1 wraps to 0 and would start the
            // path again.
            if (!node || slash == std::string::npos) return node;
            from = slash + 1;
        }
    }
    // A missing node becomes the word \"none\", so the tables below can expect absence in the same
    // column as a rectangle.
    static std::string Rect(const LayoutNode* n) {
        if (!n) return "none";
        return std::to_string(n->x) + "," + std::to_string(n->y) + " " + std::to_string(n->width) +
               "x" + std::to_string(n->height);
    }
};

TEST_F(LayoutLoaderTest, CoordinatesArePixelsOrPercentagesRoundedTwice) {
    // Blanks are dropped even between digits, so \" 1 2 \" is 12, and decimals of a pixel value
    // are cut off. Percentages are rounded: 33.33 percent of 320 is 106.656 and gives 107. A
    // single decimal digit counts as tens of hundredths, so 33.5 is 33.50 and gives 67 of 200.
    // Results are held within 1048576 either way, so 1048577 becomes 1048576. The number after a
    // minus is read with its own sign, which makes 0p--5 come out as 0 - (-5) = 5.
    const struct {
        const char* field;
        // What a percentage is taken of; plain numbers ignore it. INT32_MAX with a huge percentage
        // checks that the product is limited and does not overflow.
        int32_t dimension;
        int32_t expected;
    } cases[] = {
        {"12", 320, 12},
        {"12.7", 320, 12},
        {"-5", 320, -5},
        {" 1 2 ", 320, 12},
        {"abc", 320, 0},
        {"", 320, 0},
        {"50p", 240, 120},
        {"33.33p", 320, 107},
        {"33.5p", 200, 67},  // one fraction digit counts as tens
        {"33.333p", 300, 100},
        {"100p-40", 480, 440},
        {"50p+10", 240, 120},  // no plus
        {"100p", 0, 0},
        {"p", 320, 0},
        {"99999999p", INT32_MAX, 1 << 20},
        {"-99999999p", INT32_MAX, -(1 << 20)},
        {"2147483647", 320, 1 << 20},
        {"1048577", 320, 1 << 20},
        {"-1048576", 320, -(1 << 20)},
        {"0p-2147483648", 100, 0},  // "-" then an int32 that overflows reads 0
        {"0p--5", 100, 5},          // the integer after the first minus is -5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ParseLayoutCoordinate(c.field, c.dimension), c.expected) << "of " << c.dimension;
    }
}

TEST_F(LayoutLoaderTest, ADialogBlockBecomesATreeOfNodesSizedAgainstTheScreen) {
    Read("DIALOG MainViewDlg\nBEGIN\n  MAPVIEW MapView,0,0,100p,100p,0,0\nEND\n");
    const LayoutGroupNode* dialog = Dialog("MainViewDlg");
    ASSERT_NE(dialog, nullptr);
    // A DIALOG line carries no numbers of its own, so the root is a box with an empty rectangle
    // and alignment -1.
    EXPECT_EQ(dialog->kind, LayoutNode::kBox);
    EXPECT_EQ(Rect(dialog), "0,0 0x0");
    EXPECT_EQ(dialog->alignment, -1);
    ASSERT_EQ(dialog->Children().size(), 1u);
    const LayoutNode* map = dialog->FindChild("MapView");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->kind, LayoutNode::kMapView);
    // 100p takes the screen's width for the third number and its height for the fourth.
    EXPECT_EQ(Rect(map), "0,0 320x240");
    EXPECT_EQ(map->GetName(), "MapView");
}

// Since a prefix is enough, \"BUTTONS\" counts as BUTTON. The longer words therefore have to be
// tried before the shorter ones they begin with: with LABEL ahead of LABELBUTTON the latter would
// give 1 instead of 0, and FRAME would likewise swallow FRAMEBUTTON. Case matters, as \"button\"
// shows.
TEST_F(LayoutLoaderTest, KeywordsAreTestedAsPrefixesInTheirOrder) {
    const struct {
        const char* keyword;
        int32_t kind;  // -1: no node
    } cases[] = {
        {"BUTTON", 0},
        {"BUTTONS", 0},
        {"LABELBUTTON", 0},
        {"LABEL", 1},
        {"BOX", 2},
        {"PAGE", 3},
        {"CHECKBOX", 4},
        {"FRAME", 5},
        {"FRAMELABELBUTTON", 25},
        {"FRAMEBUTTON", 25},
        {"LISTBOX", 7},
        {"LISTBUTTON", 8},
        {"NAVIPANEL", 9},
        {"POIBUTTON", 10},
        {"POILIST", 11},
        {"ROUTELISTBOX", 12},
        {"SATELLITEPOSITION", 13},
        {"SATELLITESIGNAL", 14},
        {"SCROLLBAR", 15},
        {"SCROLLVIEW", 16},
        {"SLIDER", 17},
        {"TITLEDLABELBUTTON", 18},
        {"TOOLBAR", 19},
        {"MAPVIEW", 20},
        {"KEYBOARD", 21},
        {"IMAGELISTBOX", 22},
        {"ANIMPARAMS", 23},
        {"DLGSWAPPARAMS", 24},
        {"LANEASSISTANT", 26},
        {"WIDGET", -1},
        {"button", -1},
        {"\tLABEL", -1},  // a tab is no blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        Read(std::string("DIALOG D\nBEGIN\n") + c.keyword + " C,1,2,3,4,0,0\nEND\n");
        // Makes sure the block itself was read, so that a missing node can only be due to the
        // keyword.
        ASSERT_NE(Dialog("D"), nullptr);
        const LayoutNode* node = Node("D/C");
        EXPECT_EQ(node ? node->kind : -1, c.kind);
    }
}

// Which dialogs a text registers and where their controls land.
TEST_F(LayoutLoaderTest, BlockStructure) {
    // The first label is padded to exactly 1023 characters, counting its opening, and the second
    // fills the other 477. The reader cuts the line at 1023, so the second piece starts right at
    // its keyword and is taken for a control line of its own.
    const std::string longLine = [] {
        std::string head = "LABEL Long,0,0,10,10,0,0,";
        head.append(1023 - head.size(), 'x');
        std::string tail = "LABEL Tail,5,6,7,8,0,0,";
        tail.append(1500 - 1023 - tail.size(), 'y');
        return head + tail;
    }();
    // In the nested case L takes half of A's 200x100 for 100,50, and 100p-20 gives 180. M is half
    // of Inner's 50x40, so 25x20; After is measured against A again once Inner has ended, and Top
    // against the screen, 160x120. A page hands on its container's size: P is 20x10, yet half-size
    // L is 100x50, from A.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::pair<const char*, const char*>> nodes;  // path, rect or "none"
    } cases[] = {
        {"caption line skipped",
         "DIALOG D\nCAPTION x,1,2\nBEGIN\nBOX A,1,2,3,4,0,0\nEND\n",
         {{"D/A", "1,2 3x4"}}},
        {"indented BEGIN does not open the dialog",
         "DIALOG D\n BEGIN\nBOX A,1,2,3,4,0,0\nEND\n",
         {{"D", "none"}}},
        {"block not closed", "DIALOG D\nBEGIN\nBOX A,1,2,3,4,0,0\n", {{"D", "none"}}},
        {"DIALOG inside an open block drops it",
         "DIALOG D\nBEGIN\nBOX A,1,2,3,4,0,0\nDIALOG E\nBEGIN\nBOX B,1,1,1,1,0,0\nEND\n",
         {{"D", "none"}, {"E/B", "1,1 1x1"}}},
        {"DIALOG in place of BEGIN starts its own block",
         "DIALOG D\nDIALOG E\nBEGIN\nBOX B,1,1,1,1,0,0\nEND\n",
         {{"D", "none"}, {"E/B", "1,1 1x1"}}},
        {"children relative to their group",
         "DIALOG D\nBEGIN\nBOX A,10,10,200,100,0,0\nBEGIN\n  LABEL L,50p,50p,100p-20,25p,0,0\n"
         "  BOX Inner,0,0,50,40,0,0\n  BEGIN\n    LABEL M,0,0,50p,50p,0,0\n  END\n"
         "  LABEL After,1,1,50p,50p,0,0\nEND\nLABEL Top,0,0,50p,50p,0,0\nEND\n",
         {{"D/A/L", "100,50 180x25"},
          {"D/A/Inner/M", "0,0 25x20"},
          {"D/A/After", "1,1 100x50"},
          {"D/Top", "0,0 160x120"}}},
        {"page children relative to the page's container",
         "DIALOG D\nBEGIN\nBOX A,0,0,200,100,0,0\nBEGIN\nPAGE P,0,0,20,10,0,0\nBEGIN\n"
         "LABEL L,0,0,50p,50p,0,0\nEND\nEND\nEND\n",
         {{"D/A/P/L", "0,0 100x50"}}},
        {"BEGIN after a node without children ignored up to its END",
         "DIALOG D\nBEGIN\nLABEL L,0,0,1,1,0,0\nBEGIN\nBOX X,0,0,1,1,0,0\nBEGIN\nEND\nEND\n"
         "BOX After,2,2,2,2,0,0\nEND\n",
         {{"D/L", "0,0 1x1"}, {"D/X", "none"}, {"D/After", "2,2 2x2"}}},
        {"BEGIN before any control ignored up to its END",
         "DIALOG D\nBEGIN\nBEGIN\nBOX X,0,0,1,1,0,0\nEND\nBOX After,2,2,2,2,0,0\nEND\n",
         {{"D/X", "none"}, {"D/After", "2,2 2x2"}}},
        {"a later control of the same name replaces the earlier",
         "DIALOG D\nBEGIN\nBOX A,1,1,1,1,0,0\nLABEL A,2,2,2,2,0,0\nEND\n",
         {{"D/A", "2,2 2x2"}}},
        {"a later block of the same name replaces the earlier",
         "DIALOG D\nBEGIN\nBOX A,1,1,1,1,0,0\nEND\nDIALOG D\nBEGIN\nBOX B,1,1,1,1,0,0\nEND\n",
         {{"D/A", "none"}, {"D/B", "1,1 1x1"}}},
        {"CR, CR LF and LF end lines",
         "DIALOG D\rBEGIN\r\nBOX A,1,1,1,1,0,0\nEND",
         {{"D/A", "1,1 1x1"}}},
        {"short lines, unknown words and text outside blocks ignored",
         "BOX Out,1,1,1,1,0,0\nDIALOG D\nBEGIN\nBOX Six,1,1,1,1,0\nWIDGET W,1,1,1,1,0,0\n"
         "; comment\n\nBOX Seven,1,1,1,1,0,0\nEND\nEND\nBOX Out2,1,1,1,1,0,0\n",
         {{"D/Six", "none"}, {"D/W", "none"}, {"D/Seven", "1,1 1x1"}, {"D/Out", "none"}}},
        {"a 1500-character line is read as two",
         "DIALOG D\nBEGIN\n" + longLine + "\nEND\n",
         {{"D/Long", "0,0 10x10"}, {"D/Tail", "5,6 7x8"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each text replaces the whole table. The rows that expect no D depend on this, because
        // the rows before them have loaded one.
        Read(c.text);
        for (const auto& [path, rect] : c.nodes) EXPECT_EQ(Rect(Node(path)), rect) << path;
    }
}

TEST_F(LayoutLoaderTest, GroupsNestedTooDeepAreIgnored) {
    std::string text = "DIALOG D\nBEGIN\n";
    // Every group but the first sits inside the previous one, so the depth grows by one per round.
    for (int i = 0; i < 100; ++i) text += "BOX B,0,0,10,10,0,0\nBEGIN\n";
    // One END for each BEGIN, those of the ignored groups too; the one added after the loop closes
    // the dialog.
    for (int i = 0; i < 100; ++i) text += "END\n";
    text += "END\n";
    Read(text);
    ASSERT_NE(Dialog("D"), nullptr) << "the block still closes";
    int depth = 0;
    for (const LayoutNode* n = Node("D/B"); n; ++depth) {
        // The cast holds because each B is a BOX, which is a group. The deepest one kept has no
        // child B, and the null ends the loop.
        n = static_cast<const LayoutGroupNode*>(n)->FindChild("B");
    }
    // The first B counts as 1, so B 64 is the last one kept and the 36 below it are missing.
    EXPECT_EQ(depth, 64);
}

TEST_F(LayoutLoaderTest, ButtonsFillMissingFieldsWithDefaults) {
    // Fields are counted from the name as 0: 1 to 4 are the rectangle, 5 the alignment and 6 the
    // extra number. In most places the value equals its field number, so a field read from the
    // wrong place shows at once.
    Read(
        "DIALOG D\nBEGIN\n"
        "BUTTON Short,1,2,3,4,5,6,7\n"
        "BUTTON Full,0,0,1,1,0,0,7,8,9,10,11,12,13,14,15,Go\n"
        "LISTBUTTON List,0,0,1,1,0,0,7,8,9,10,11,12,13,14,15,Go\n"
        "NAVIPANEL Navi,0,0,1,1,0,0,7,8,9,10,11\n"
        "END\n");
    const struct {
        const char* path;
        // The kinds share a node type but not their reach: LISTBUTTON stops after field 11 and
        // NAVIPANEL after 9. What follows on the line is ignored and the members stay at -1, the
        // text empty.
        std::vector<int32_t> values;  // fields 7 to 15
        const char* text;
    } cases[] = {
        {"D/Short", {7, -1, -1, -1, -1, -1, -1, -1, -1}, ""},
        {"D/Full", {7, 8, 9, 10, 11, 12, 13, 14, 15}, "Go"},
        {"D/List", {7, 8, 9, 10, 11, -1, -1, -1, -1}, ""},
        {"D/Navi", {7, 8, 9, -1, -1, -1, -1, -1, -1}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto* b = dynamic_cast<const LayoutButtonNode*>(Node(c.path));
        ASSERT_NE(b, nullptr);
        // Three named members and the six of the array, put together in the order of the fields.
        std::vector<int32_t> values = {b->orientation, b->value, b->spacing};
        values.insert(values.end(), std::begin(b->values), std::end(b->values));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(b->text, c.text);
    }
    EXPECT_EQ(Rect(Node("D/Short")), "1,2 3x4");
    EXPECT_EQ(Node("D/Short")->alignment, 5);
    EXPECT_EQ(Node("D/Short")->extra, 6);
}

TEST_F(LayoutLoaderTest, FrameButtonListsAndTheShortForm) {
    // Field 17 counts list A and the field after that list counts B, where each item takes three
    // numbers. A count larger than the line gives what is there: ShortA claims 5 and gets {1, 2}.
    // B takes whole triples only, so ShortB, with 2 claimed and four numbers present, gets {1, 2,
    // 3}. A negative count reads as 0.
    Read(
        "DIALOG D\nBEGIN\n"
        "FRAMEBUTTON Full,0,0,200,100,0,0,7,8,9,10,11,50p,25p,14,15,16,2,1,2,1,5,6,7\n"
        "FRAMEBUTTON ShortA,0,0,10,10,0,0,7,8,9,10,11,0,0,14,15,16,5,1,2\n"
        "FRAMEBUTTON ShortB,0,0,10,10,0,0,7,8,9,10,11,0,0,14,15,16,0,2,1,2,3,4\n"
        "FRAMEBUTTON Negative,0,0,10,10,0,0,7,8,9,10,11,0,0,14,15,16,-3,1,1,2,3\n"
        "FRAMELABELBUTTON Label,0,0,10,10,0,12,3,77\n"
        "FRAMELABELBUTTON Bare,0,0,10,10,0,12\n"
        "END\n");
    const struct {
        const char* path;
        // Full's 50p and 25p become 100 and 25, shares of the button's own 200x100 and not of the
        // screen. For FRAMELABELBUTTON the extra number, 12, fills fields 10 and 15, field 7 moves
        // to 14, and field 8 becomes the one entry of list A, or -1 when it is absent.
        std::vector<int32_t> values;  // fields 7 to 16
        std::vector<int32_t> listA;
        std::vector<int32_t> listB;
    } cases[] = {
        {"D/Full", {7, 8, 9, 10, 11, 100, 25, 14, 15, 16}, {1, 2}, {5, 6, 7}},
        {"D/ShortA", {7, 8, 9, 10, 11, 0, 0, 14, 15, 16}, {1, 2}, {}},
        {"D/ShortB", {7, 8, 9, 10, 11, 0, 0, 14, 15, 16}, {}, {1, 2, 3}},
        {"D/Negative", {7, 8, 9, 10, 11, 0, 0, 14, 15, 16}, {}, {1, 2, 3}},
        {"D/Label", {226, 244, 226, 12, -1, 0, 0, 3, 12, -1}, {77}, {}},
        {"D/Bare", {226, 244, 226, 12, -1, 0, 0, -1, 12, -1}, {-1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto* b = dynamic_cast<const LayoutFrameButtonNode*>(Node(c.path));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->kind, LayoutNode::kFrameButton);
        std::vector<int32_t> values = {b->orientation, b->value, b->spacing};
        values.insert(values.end(), std::begin(b->values), std::end(b->values));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(b->listA, c.listA);
        EXPECT_EQ(b->listB, c.listB);
    }
}

TEST_F(LayoutLoaderTest, KeyboardListsAreReadOnlyWhenComplete) {
    // 7..12 with k = 3, 13 and 14 coordinates, c = 2 characters, then
    // m = 2 positions and m second characters, then two trailing numbers.
    Read(
        "DIALOG D\nBEGIN\n"
        "KEYBOARD Full,0,0,1,1,0,0,7,8,9,10,11,3,50p,50p,2,97,8364,10p,20,65,55296,1,2\n"
        "KEYBOARD NoChars,0,0,1,1,0,0,7,8,9,10,11,3,1,2,5,97\n"
        "KEYBOARD NoKeys,0,0,1,1,0,0,7,8,9,10,11,3,1,2,1,98,5,6,7\n"
        "END\n",
        400, 200);
    // The m of the layout above goes with k and not with c: k is 3 and m is 2 in NoKeys as well,
    // where there is only one character.
    auto* full = dynamic_cast<const LayoutKeyboardNode*>(Node("D/Full"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ((std::vector<int32_t>{full->first, full->orientation, full->value, full->spacing,
                                    full->field11, full->keyCount, full->keyX, full->keyY}),
              (std::vector<int32_t>{7, 8, 9, 10, 11, 3, 200, 100}));
    // Character codes turn into UTF-8: 97 is \"a\", and 8364, the euro sign, takes three bytes.
    EXPECT_EQ(full->keys, (std::vector<std::string>{"a", "\xE2\x82\xAC"}));
    // 10p is taken of the screen's width, 400, and gives 40; the plain 20 stays.
    EXPECT_EQ(full->keyPositions, (std::vector<int32_t>{40, 20}));
    // The surrogate 55296 leaves an empty string in its place, so the entries keep their indexes.
    EXPECT_EQ(full->shiftKeys, (std::vector<std::string>{"A", ""}))
        << "a surrogate is no character";
    EXPECT_EQ(full->trailing[0], 1);
    EXPECT_EQ(full->trailing[1], 2);

    auto* noChars = dynamic_cast<const LayoutKeyboardNode*>(Node("D/NoChars"));
    ASSERT_NE(noChars, nullptr);
    // An incomplete list is dropped whole; the one character that is present is not kept.
    EXPECT_TRUE(noChars->keys.empty()) << "5 characters claimed, 1 present";
    EXPECT_TRUE(noChars->keyPositions.empty());
    EXPECT_EQ(noChars->trailing[0], -1) << "fields 20 and 21 are missing";

    auto* noKeys = dynamic_cast<const LayoutKeyboardNode*>(Node("D/NoKeys"));
    ASSERT_NE(noKeys, nullptr);
    // The characters are complete and stay, although the lists after them are not.
    EXPECT_EQ(noKeys->keys, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(noKeys->keyPositions.empty()) << "4 fields needed, 3 present";
    // The leftover 5, 6, 7 are not taken for the trailing numbers either.
    EXPECT_EQ(noKeys->trailing[0], -1);
}

TEST_F(LayoutLoaderTest, OtherKindsReadTheirFieldsOrDefaults) {
    Read(
        "DIALOG D\nBEGIN\n"
        "LABEL Label,0,0,1,1,0,4,2,55\n"
        "CHECKBOX Check,0,0,1,1,0,0\n"
        "FRAME Frame,0,0,1,1,0,0,9\n"
        "LISTBOX List,0,0,1,1,0,0,1,4,0,6\n"
        "ROUTELISTBOX Route,0,0,1,1,0,0\n"
        "POILIST Pois,0,0,1,1,0,0,3\n"
        "SCROLLVIEW Scroll,0,0,1,1,0,0,2\n"
        "TOOLBAR Bar,0,0,1,1,0,0,1,2,3\n"
        "IMAGELISTBOX Eight,0,0,1,1,0,0,1\n"
        "IMAGELISTBOX Nine,0,0,1,1,0,0,1,2,3\n"
        "ANIMPARAMS Anim,5,5,5,5,5,5\n"
        "DLGSWAPPARAMS DlgSwapType,5,5,5,5,5,5,3,4\n"
        "END\n");
    auto* label = dynamic_cast<const LayoutTextNode*>(Node("D/Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->extra, 4);
    EXPECT_EQ(label->textAlignment, 2);
    EXPECT_EQ(label->textId, 55);
    auto* check = dynamic_cast<const LayoutTextNode*>(Node("D/Check"));
    ASSERT_NE(check, nullptr);
    // CHECKBOX shares the label's node type and ends here after field 6, so both text members show
    // their default.
    EXPECT_EQ(check->textAlignment, -1);
    EXPECT_EQ(check->textId, -1);
    auto* frame = dynamic_cast<const LayoutFrameNode*>(Node("D/Frame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->value, 9);

    auto* list = dynamic_cast<const LayoutListNode*>(Node("D/List"));
    auto* route = dynamic_cast<const LayoutListNode*>(Node("D/Route"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ((std::vector<int32_t>{list->firstFlag, list->firstValue, list->secondFlag,
                                    list->secondValue}),
              (std::vector<int32_t>{1, 4, 0, 6}));
    // The two flags have different defaults, 0 for the first and 1 for the second; both values
    // default to -1.
    EXPECT_EQ((std::vector<int32_t>{route->firstFlag, route->firstValue, route->secondFlag,
                                    route->secondValue}),
              (std::vector<int32_t>{0, -1, 1, -1}));

    auto* pois = dynamic_cast<const LayoutValueNode*>(Node("D/Pois"));
    auto* scroll = dynamic_cast<const LayoutValueNode*>(Node("D/Scroll"));
    ASSERT_NE(pois, nullptr);
    ASSERT_NE(scroll, nullptr);
    // POILIST keeps its number as written, while SCROLLVIEW, with the same node type, turns its
    // field into a flag.
    EXPECT_EQ(pois->value, 3);
    EXPECT_EQ(scroll->value, 0) << "only 1 is true";

    auto* bar = dynamic_cast<const LayoutToolbarNode*>(Node("D/Bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ((std::vector<int32_t>{bar->orientation, bar->value, bar->spacing}),
              (std::vector<int32_t>{1, 2, 3}));

    auto* eight = dynamic_cast<const LayoutImageListNode*>(Node("D/Eight"));
    auto* nine = dynamic_cast<const LayoutImageListNode*>(Node("D/Nine"));
    ASSERT_NE(eight, nullptr);
    ASSERT_NE(nine, nullptr);
    // The single value on this line is not used: all five numbers are defaults. With three values
    // present, as in the next check, those are taken and the last two stay 25 and 10.
    EXPECT_EQ(std::vector<int32_t>(std::begin(eight->values), std::end(eight->values)),
              (std::vector<int32_t>{120, 90, 2, 25, 10}));
    EXPECT_EQ(std::vector<int32_t>(std::begin(nine->values), std::end(nine->values)),
              (std::vector<int32_t>{1, 2, 3, 25, 10}));

    auto* anim = dynamic_cast<const LayoutParamNode*>(Node("D/Anim"));
    auto* swap = dynamic_cast<const LayoutParamNode*>(Node("D/DlgSwapType"));
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(swap, nullptr);
    // The 5s on the line are dropped: a parameter node has no place on the screen, and its own
    // numbers start at field 7.
    EXPECT_EQ(Rect(anim), "0,0 0x0");
    EXPECT_EQ(anim->alignment, -1);
    EXPECT_EQ(anim->extra, -1);
    EXPECT_EQ(anim->first, 1000);
    EXPECT_EQ(anim->second, 0);
    EXPECT_EQ(swap->kind, LayoutNode::kDlgSwapParams);
    // Fields 7 and 8, given on this line; ANIMPARAMS above left them out and got 1000 and 0.
    EXPECT_EQ(swap->first, 3);
    EXPECT_EQ(swap->second, 4);
}

constexpr char kLayoutLoaderFolder[] = "\\SDMMC\\Trovika";
// Ends in a separator because the package name is appended to it directly.
constexpr char kSkins[] = "\\SDMMC\\Trovika\\skins\\";

TEST_F(LayoutLoaderTest, LoadingReadsTheSkinsLayoutForTheSizeOnceUnlessForced) {
    TempDeviceRoot root;
    root.SetProgramPath();
    root.MakeDir(kSkins);
    PackArchiveWriter pack;
    pack.Add("\\styles", "1:Day,0,0,9\n");
    // The two layouts differ in their control's name, so A or B tells which one was loaded: 3002
    // for 320x240 and 3001 for 240x320.
    pack.Add("Layout\\3002", "DIALOG D\nBEGIN\nBOX A,0,0,50p,50p,0,0\nEND\n");
    pack.Add("Layout\\3001", "DIALOG D\nBEGIN\nBOX B,0,0,50p,50p,0,0\nEND\n");
    ASSERT_EQ(pack.Save(std::string(kSkins) + "Day.pak"), 0);
    SkinManager skin(kLayoutLoaderFolder);
    skin.ScanSkins();
    // LoadLayouts reads from the skin selected here, so this has to succeed first.
    ASSERT_TRUE(skin.SelectSkin("Day.pak"));

    // Without a skin manager there is nothing to read, and forcing does not change that.
    EXPECT_FALSE(LoadLayouts(nullptr, 320, 240, true));
    EXPECT_TRUE(LoadedLayoutTable.empty());
    EXPECT_FALSE(LoadLayouts(nullptr, 320, 240, false)) << "a failed size is not remembered";

    ASSERT_TRUE(LoadLayouts(&skin, 320, 240, false));
    EXPECT_EQ(Rect(Node("D/A")), "0,0 160x120");
    // Taken out by hand as a probe: D can come back only if the text is read again.
    LoadedLayoutTable.erase("D");
    // True here means that this size is already loaded, not that the table was filled by this
    // call.
    EXPECT_TRUE(LoadLayouts(&skin, 320, 240, false));
    EXPECT_EQ(Node("D"), nullptr) << "the same size again reads nothing";
    EXPECT_TRUE(LoadLayouts(&skin, 320, 240, true));
    EXPECT_EQ(Rect(Node("D/A")), "0,0 160x120") << "forced, the table is rebuilt";

    // A different size is enough to read again without force, and the old dialogs go with the old
    // size.
    ASSERT_TRUE(LoadLayouts(&skin, 240, 320, false));
    EXPECT_EQ(Node("D/A"), nullptr);
    // Half of the turned screen, 240x320.
    EXPECT_EQ(Rect(Node("D/B")), "0,0 120x160");

    FreeLayouts();
    EXPECT_TRUE(LoadedLayoutTable.empty());
    // Neither forced nor a new size; it reads because FreeLayouts also forgets which size was
    // loaded.
    EXPECT_TRUE(LoadLayouts(&skin, 240, 320, false));
    EXPECT_NE(Node("D/B"), nullptr) << "after FreeLayouts any size reads again";
}

}  // namespace
