/*
 * Builds a screen, runs it modally and frees it as the call ends.
 */
#include "mapscreen/SubDialogFactory.h"

#include "ui/Dialog.h"

int RunSubDialog(SubDialogFactory* factory, SubDialog which) {
    if (!factory) return -1;
    std::unique_ptr<Dialog> dialog = factory->Make(which);
    if (!dialog) return -1;
    return dialog->DoModal();
}
