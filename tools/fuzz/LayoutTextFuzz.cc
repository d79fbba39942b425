// Fuzz target of the skin layout reader: the first byte chooses the screen
// size, the rest is read as a layout text; every dialog tree it yields is
// resolved and bound to an element tree holding one element per node (a
// tool bar for the tool-bar kind), named as the nodes, as a dialog binds it.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/ByteBuffer.h"
#include "tools/fuzz/FuzzTarget.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutNode.h"
#include "ui/StackPanel.h"
#include "ui/UiElement.h"

namespace {

// Elements for the children of a group node, each with elements for its own
// children; every third one sizes itself.
void AddElements(UiElement& parent, const LayoutGroupNode& group, int& count) {
    for (const auto& [name, node] : group.Children()) {
        UiElement* element = nullptr;
        if (node->kind == LayoutNode::kToolbar) {
            element = new StackPanel("", -1, StackPanel::kRow, name);
        } else {
            element = new UiElement(name);
        }
        element->SetRect({1, 2, 3, 4});
        element->SetMinSize(0, count % 5);
        element->SetMaxSize(count % 7 * 100, 0);
        if (node->kind != LayoutNode::kToolbar) element->SetAutoSize(++count % 3 == 0);
        parent.AddChild(element);
        if (auto* inner = dynamic_cast<const LayoutGroupNode*>(node.get())) {
            AddElements(*element, *inner, count);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    static const int32_t kSizes[][2] = {{320, 240}, {240, 320}, {800, 480}, {0, 0}};
    const int32_t* screen = kSizes[data[0] % 4];
    ByteBuffer text(data + 1, static_cast<int32_t>(size - 1));
    ReadLayoutText(text, screen[0], screen[1]);
    for (const auto& [name, dialog] : LoadedLayoutTable) {
        DialogLayoutRef ref(name);
        if (!ref.Resolve()) __builtin_trap();
        UiElement viewBox("");
        viewBox.SetRect({0, 0, screen[0], screen[1]});
        int count = 0;
        AddElements(viewBox, *ref.Node(), count);
        viewBox.ApplyLayout(ref.Node());
    }
    FreeLayouts();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {
        std::string("\x00", 1) +
            "DIALOG MainViewDlg\r\nCAPTION x\r\nBEGIN\r\n  MAPVIEW MapView,0,0,100p,100p,0,0\r\n"
            "  BOX Box,10,20,50p,33.33p,4,0\r\n  BEGIN\r\n    PAGE Page,0,0,1,1,0,0\r\n    "
            "BEGIN\r\n"
            "      LABEL Label,50p,50p,100p-40,20,2,3,4,5\r\n    END\r\n  END\r\n"
            "  TOOLBAR Bar,0,0,0,0,0,0,1,0,5\r\n  BEGIN\r\n    BUTTON B,0,0,20,20,0,0,1,2,3,4,5,6,"
            "7,8,9,Go\r\n  END\r\nEND\r\n",
        std::string("\x01") +
            "DIALOG Keys\nBEGIN\nKEYBOARD K,0,0,100p,50p,0,0,7,8,9,10,11,3,50p,50p,2,97,8364,10p,"
            "20,65,66,1,2\nFRAMEBUTTON "
            "F,0,0,200,100,0,0,7,8,9,10,11,50p,25p,14,15,16,2,1,2,1,5,6,7\n"
            "FRAMELABELBUTTON L,0,0,10,10,0,12,3,77\nLISTBOX List,0,0,1,1,0,0,1,4,0,6\n"
            "IMAGELISTBOX I,0,0,1,1,0,0,1,2,3\nDLGSWAPPARAMS DlgSwapType,0,0,0,0,0,0,3,4\n"
            "NAVIPANEL N,0,0,9,9,0,0,1,2,3\nBEGIN\nSLIDER S,1,1,1,1,0,0\nEND\nEND\n",
        std::string("\x02") +
            "DIALOG A\nBEGIN\nLABEL L,0,0,1,1,0,0\nBEGIN\nBOX X,0,0,1,1,0,0\nEND\n"
            "DIALOG B\n BEGIN\nDIALOG C\nBEGIN\nBEGIN\nEND\nBOX Z,99999999p,-5,"
            "2147483647,2147483647,0,0\nEND\nEND\n",
    };
}
