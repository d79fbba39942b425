#include "app/ProgramSubDialogs.h"

#include "app/ProgramServices.h"
#include "dialogs/GPSSatInfoDlg.h"
#include "gps/GpsReceiver.h"
#include "ui/Dialog.h"

std::unique_ptr<Dialog> ProgramSubDialogs::Make(SubDialog which) {
    switch (which) {
        case SubDialog::GpsInfo: {
            GpsReceiver* gps = services_.GetGpsReceiver();
            if (!gps) break;
            return std::make_unique<GPSSatInfoDlg>(
                *gps, [gps](bool on) { gps->EnableSatelliteReports(on); });
        }
        case SubDialog::GoTo:
        case SubDialog::RouteMain:
        case SubDialog::MainOptions:
        case SubDialog::TrafficEventList:
            break;
    }
    return nullptr;
}
