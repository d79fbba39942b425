// A column index of a layer's attribute schema, looked up once per layer and
// kept while the same layer is asked again. A layer made anew at the address
// of a deleted one is recognised by the cached column no longer bearing the
// name; a layer without the column is asked again each time (a rare case).
//
// Threads: no lock; give each thread its own cache (thread_local) or hold a
// lock of your own around Get.
#pragma once

#include <cstdint>

class AttributeSchema;
class MapObjectSource;

class ColumnCache {
public:
    // The name must outlive the cache (a literal).
    explicit ColumnCache(const char* column) : column_(column) {}

    // The column's index in the layer's schema; -1 when the layer has no
    // schema or no such column.
    int32_t Get(MapObjectSource* layer);

private:
    bool StillNamed(const AttributeSchema* schema) const;

    const char* column_;
    MapObjectSource* layer_ = nullptr;
    AttributeSchema* schema_ = nullptr;
    int32_t index_ = -1;
};
