#pragma once

#include <algorithm>
#include <vector>

#include "mapdata/GeometryStyle.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/MapObjectSource.h"

class MapLayer;

// Told when an overlay layer's owner changed what the layer shows (an entry
// added or removed), so that a picture drawn from it is drawn again without
// waiting for another reason to.
class MapLayerWatcher {
public:
    virtual ~MapLayerWatcher() = default;
    virtual void OnLayerChanged(MapLayer& layer) = 0;
};

// An overlay layer drawn over the map: a source with its own description and
// a drawing style per object kind. Watchers are added, removed and told on
// the thread that changes the layer (the UI thread for the owners that
// tell); a watcher leaves before it goes.
class MapLayer : public MapObjectSource {
public:
    MapLayer() : info(5) {}

    // The style of objects of that kind. The record may be shared and change
    // with the next call on any layer of the same class: copy it at once.
    virtual const GeometryStyle* GetStyle(int32_t kind) = 0;

    // Null is ignored; a watcher is held once.
    void AddWatcher(MapLayerWatcher* watcher) {
        if (watcher != nullptr && std::find(watchers_.begin(), watchers_.end(), watcher) ==
                                      watchers_.end())
            watchers_.push_back(watcher);
    }
    void RemoveWatcher(MapLayerWatcher* watcher) {
        watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), watcher), watchers_.end());
    }
    // Tells every watcher; the owner calls it after a change it made.
    void NotifyChanged() {
        for (MapLayerWatcher* watcher : watchers_) watcher->OnLayerChanged(*this);
    }

    LayerInfo info;

private:
    std::vector<MapLayerWatcher*> watchers_;
};
