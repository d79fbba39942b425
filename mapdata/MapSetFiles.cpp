#include "mapdata/MapSetFiles.h"

#include "base/Path.h"
#include "mapdata/CoordinateSystem.h"

int AreaFolderFiles::Load() { return IsFile(JoinPath(Base(), "layer_config.ini")) ? 0 : -1; }

CoordinateSystem* AreaFolderFiles::CreateCoordinateSystem() {
    return new UnitCoordinateSystem(100000);
}
