#include "app/ProgramTrafficEvents.h"

#include "app/ProgramServices.h"
#include "graphics/BitmapHandle.h"
#include "mapdata/MapPicker.h"
#include "search/PoiCategories.h"
#include "ui/IconImageCache.h"

namespace {

std::unique_ptr<TrafficEventDlg> MakeDialog(ProgramServices& services) {
    TrafficInfoManager* traffic = services.GetTraffic();
    if (traffic == nullptr) return nullptr;
    ProgramServices* program = &services;
    return std::make_unique<TrafficEventDlg>(
        *traffic, [program](BitmapHandle& out, int32_t typeCode) {
            const PoiCategories* categories = program->GetPoiCategories();
            const PoiSubcategory* sub =
                categories != nullptr ? categories->FindSubcategory(typeCode) : nullptr;
            if (sub != nullptr && program->GetMapIcons() != nullptr)
                program->GetMapIcons()->GetBitmap(out, sub->iconId);
        });
}

}  // namespace

std::unique_ptr<TrafficEventDlg> MakeNewTrafficEvent(ProgramServices& services, uint32_t roadLo,
                                                     uint32_t roadHi, uint32_t linkId, int32_t x,
                                                     int32_t y) {
    std::unique_ptr<TrafficEventDlg> dialog = MakeDialog(services);
    if (dialog) dialog->SetNewEvent(roadLo, roadHi, linkId, x, y);
    return dialog;
}

std::unique_ptr<TrafficEventDlg> MakeTrafficEventEditor(ProgramServices& services,
                                                        const MapInfoRecord& record) {
    std::unique_ptr<TrafficEventDlg> dialog = MakeDialog(services);
    if (dialog) dialog->SetEvent(record);
    return dialog;
}
