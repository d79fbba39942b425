#include "base/OutOfMemoryHandler.h"

#include <cstdlib>
#include <new>

#include "base/LowMemoryRegistry.h"
#include "base/TuneMemoryDivision.h"

int OutOfMemoryHandler(std::size_t bytes) {
    TuneMemoryDivision();
    if (!LowMemoryRegistry::Instance().Release(bytes, nullptr)) std::_Exit(kOutOfMemoryExitCode);
    return 1;
}

void InstallOutOfMemoryHandler() {
    std::set_new_handler([] { OutOfMemoryHandler(1024 * 1024); });
}
