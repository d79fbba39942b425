#include "app/ProgramSubDialogs.h"

#include "ui/Dialog.h"

std::unique_ptr<Dialog> ProgramSubDialogs::Make(SubDialog which) {
    switch (which) {
        case SubDialog::GoTo:
        case SubDialog::RouteMain:
        case SubDialog::MainOptions:
        case SubDialog::GpsInfo:
        case SubDialog::TrafficEventList:
            break;
    }
    return nullptr;
}
