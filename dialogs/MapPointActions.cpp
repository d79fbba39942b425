#include "dialogs/MapPointActions.h"

#include "dialogs/MapPointActionDlg.h"

int RunMapPointActions(MapPointServices& services, SettingsStore& settings, const RectD& view,
                       double x, double y) {
    MapPointActionDlg dialog(services, settings);
    dialog.mode = MapPointActionDlg::kModeMap;
    dialog.autoCalculate = true;
    dialog.SetPoint(view, x, y);
    return dialog.DoModal();
}

int RunTrafficWarningActions(MapPointServices& services, SettingsStore& settings, double x,
                             double y, uint32_t eventLo, uint32_t eventHi) {
    MapPointActionDlg dialog(services, settings);
    dialog.mode = MapPointActionDlg::kModeWarning;
    dialog.autoCalculate = true;
    dialog.SetPointWithBox(x, y, eventLo, eventHi);
    return dialog.DoModal();
}
