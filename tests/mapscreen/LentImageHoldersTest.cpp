// Map-screen parts that hold a lent skin image give back the reference of
// an image they replace. A reference kept is never returned: the abandoned
// skin store it belongs to then outlives the program.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "mapscreen/Compass.h"
#include "mapscreen/PoiListRow.h"

namespace {

// References held per key: AddRef counts one up, Release one down.
class CountingLender : public BitmapLender {
public:
    void AddRef(const BitmapKey& key, Bitmap*) override { ++held[key.id]; }
    void Release(const BitmapKey& key, Bitmap*) override { --held[key.id]; }
    std::map<int, int> held;
};

TEST(LentImageHoldersTest, AReplacedImageGoesBackToItsLender) {
    struct Case {
        const char* name;
        // Makes a holder and returns how to set its image.
        std::function<std::function<void(BitmapHandle&)>(std::shared_ptr<void>&)> make;
    };
    const std::vector<Case> cases = {
        {"sky band",
         [](std::shared_ptr<void>& keep) {
             auto band = std::make_shared<CompassOverlay>(nullptr);
             keep = band;
             return [band](BitmapHandle& h) { band->SetImage(h); };
         }},
        {"POI list row",
         [](std::shared_ptr<void>& keep) {
             auto row = std::make_shared<PoiListRow>("", 1, "row");
             keep = row;
             return [row](BitmapHandle& h) { row->SetBackground(h); };
         }},
    };
    Bitmap day(4, 4), night(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingLender lender;
        {
            std::shared_ptr<void> holder;
            const auto set = c.make(holder);
            // Each handle is the store's reference, taken over by the handle.
            const auto lend = [&](Bitmap* bitmap, int id) {
                lender.AddRef(BitmapKey{id, "", ""}, bitmap);
                return BitmapHandle(bitmap, BitmapKey{id, "", ""}, &lender);
            };
            for (int round = 0; round < 2; ++round) {
                BitmapHandle first = lend(&day, 1);
                set(first);
                BitmapHandle again = lend(&day, 1);
                set(again);  // the same image once more
                BitmapHandle second = lend(&night, 2);
                set(second);
            }
            EXPECT_EQ(lender.held, (std::map<int, int>{{1, 0}, {2, 1}}));
        }
        // Gone with its holder, the last image is given back too.
        EXPECT_EQ(lender.held, (std::map<int, int>{{1, 0}, {2, 0}}));
    }
}

}  // namespace
