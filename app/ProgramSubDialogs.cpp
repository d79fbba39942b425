#include "app/ProgramSubDialogs.h"

#include "app/ProgramServices.h"
#include "dialogs/RouteMainDlg.h"
#include "ui/Dialog.h"

std::unique_ptr<Dialog> ProgramSubDialogs::Make(SubDialog which) {
    switch (which) {
        case SubDialog::RouteMain: {
            if (services_ == nullptr) break;
            NavigationController* navigation = services_->GetNavigation();
            SettingsStore* settings = services_->GetSettingsStore();
            if (navigation == nullptr || settings == nullptr) break;
            ProgramServices* services = services_;
            return std::make_unique<RouteMainDlg>(
                *navigation, *settings, [services] { return services->PrepareAddinsDir(); });
        }
        case SubDialog::GoTo:
        case SubDialog::MainOptions:
        case SubDialog::GpsInfo:
        case SubDialog::TrafficEventList:
            break;
    }
    return nullptr;
}
