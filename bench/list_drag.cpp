// One drag frame of a 200-row list at 640x480 over the kit skin: the pen
// moves 8 pixels (alternately up and down, so the rows stay in range), the
// rows are moved and attached or detached, and the list is repainted with
// its rows, their labels and its scroll bar. The goal is under 4 ms a frame.
// There is no outside peer: the counters say how much of the list was drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench/BenchDeviceRoot.h"
#include "graphics/Bitmap.h"
#include "graphics/FontEngine.h"
#include "tools/SkinKit.h"
#include "ui/FontCache.h"
#include "ui/Label.h"
#include "ui/LayoutNode.h"
#include "ui/ListBox.h"
#include "ui/ListRow.h"
#include "ui/Panel.h"
#include "ui/SkinManager.h"

namespace {

constexpr char kVera[] = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRows = 200;

class BenchRow : public ListRow {
public:
    explicit BenchRow(int id) : ListRow("", id, false) {
        label_ = new Label("", "");
        label_->SetFontId(2018);
        label_->SetTextAlignment(UiElement::kAlignLeft | UiElement::kAlignMiddle);
        label_->SetVisible(true);
        AddChild(label_);
    }
    void SetData(const ListEntry& entry) override { label_->SetText(entry.at(0)); }
    void OnLayout() override { label_->SetRect({8, 0, Width() - 16, Height()}); }

private:
    Label* label_;
};

class BenchList : public ListBox {
public:
    BenchList() : ListBox("", 1, "list") {}
    ListRow* CreateRow(const std::string&, int id) override { return new BenchRow(id); }
};

struct Fixture {
    BenchDeviceRoot root;
    bool ready = false;
    std::string error;
    Bitmap page{kWidth, kHeight};

    Fixture() {
        namespace fs = std::filesystem;
        fs::create_directories(root.Host() + "/Trovika/skins");
        fs::create_symlink(kVera, root.Host() + "/Trovika/Vera.ttf");
        ready = WriteKit("\\Trovika", error);
        FontEngine::Instance().ScanFonts("\\Trovika");
        FontEngine::Instance().SetPixelSizeMode(true);
    }
    ~Fixture() { FontEngine::DeleteInstance(); }
};

void BM_ListDragFrame(benchmark::State& state) {
    Fixture f;
    if (!f.ready) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    SkinManager skin("\\Trovika");
    FontCache fonts;
    skin.ScanLanguages();
    if (!skin.SelectSkin(kKitSkinName)) {
        state.SkipWithError("the kit skin does not open");
        return;
    }
    skin.SetScreenSize(kWidth, kHeight);

    Panel screen("", -1, "screen");
    screen.SetRect({0, 0, kWidth, kHeight});
    screen.SetVisible(true);
    auto* list = new BenchList;
    list->SetVisible(true);
    screen.AddChild(list);
    LayoutListNode node;
    node.kind = LayoutNode::kListBox;
    node.width = kWidth;
    node.height = kHeight;
    node.firstValue = 6;
    node.secondValue = 0;
    list->ApplyLayout(&node);
    for (int i = 0; i < kRows; ++i) list->AddRow({"Destination " + std::to_string(i + 1)});
    list->Relayout(false);
    list->Rows()[3]->OnPointerDown(1, 50, list->Rows()[3]->Y() + 10);
    const UiRect all{0, 0, kWidth, kHeight};
    screen.PaintTree(f.page, all);

    // The check first: a drag frame moves the rows by the pen's move.
    const int before = list->Rows().front()->Y();
    list->OnPointerMove(1, 50, 3 * 80 + 10 - 8);
    if (!list->IsTracking() || list->Rows().front()->Y() != before - 8) {
        state.SkipWithError("the drag did not move the rows");
        return;
    }
    int penY = 3 * 80 + 10 - 8;
    int step = 8;
    int64_t drawn = 0;
    for (auto _ : state) {
        penY += step;
        step = -step;
        list->OnPointerMove(1, 50, penY);
        screen.PaintTree(f.page, all);
        for (ListRow* row : list->Rows()) drawn += row->IsAttached() ? 1 : 0;
        benchmark::DoNotOptimize(f.page.Pixels()[kWidth * 100 + 100]);
    }
    state.counters["rows_attached_per_frame"] =
        benchmark::Counter(double(drawn) / double(state.iterations()));
}
BENCHMARK(BM_ListDragFrame)->Unit(benchmark::kMillisecond);

}  // namespace
