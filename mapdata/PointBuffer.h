#pragma once

#include <cstdint>

// A point in any plane as two doubles.
struct PointD {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const PointD&, const PointD&) = default;
};

// A point of four doubles; plane code leaves z and w at 0.
struct Point4D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;
    friend bool operator==(const Point4D&, const Point4D&) = default;
};

// Storage that is released all at once rather than array by array (the
// renderer's per-frame arena). A buffer that draws its elements from one never
// owns them. Null from AllocateElements fails like an exhausted heap.
class PointStorage {
public:
    virtual int32_t* AllocateElements(int32_t elements) = 0;

protected:
    ~PointStorage() = default;
};

// Growable array of int32 x,y pairs in which clipping and drawing collect the
// vertices of lines and polygons. A counted buffer keeps the point count in
// element 0 in front of the pairs ({n, x0, y0, x1, y1, ...}), which is the
// array layout BufferGeometry wraps, so Detach can hand it over without a copy.
class PointBuffer {
public:
    // Room for capacity points; a counted buffer starts holding {0}.
    // With storage given, every array comes from it (and is never owned).
    explicit PointBuffer(bool counted = false, int32_t capacity = 0,
                         PointStorage* storage = nullptr);
    // A copy keeps its elements on the heap; an assigned-to buffer keeps its
    // own storage source.
    PointBuffer(const PointBuffer& other);
    PointBuffer& operator=(const PointBuffer& other);
    // Takes the other's array, counts and flags (its storage source too); the
    // other is left empty and plain.
    PointBuffer(PointBuffer&& other) noexcept;
    PointBuffer& operator=(PointBuffer&& other) noexcept;
    virtual ~PointBuffer();

    // Drops the contents (and the array when owned) and allocates a fresh
    // array of that many elements; no array for 0.
    void Reset(int32_t elements);
    // Moves the elements in use into a new owned array of that many elements.
    void Reallocate(int32_t elements);
    // Enlarges the array by the growth rule, by at least extra elements.
    void Grow(int32_t extra);

    void AppendElement(int32_t value);
    void AppendPoint(int32_t x, int32_t y);
    // Both coordinates truncated toward zero; values beyond int32 saturate at
    // its limits and NaN becomes INT32_MIN.
    void AppendDoublePoint(const PointD& p);

    int32_t PointCount() const { return count_ / 2; }
    // Point i, unchecked: callers stay below PointCount().
    int32_t X(int32_t i) const { return data_[2 * i + (counted_ ? 1 : 0)]; }
    int32_t Y(int32_t i) const { return data_[2 * i + (counted_ ? 2 : 1)]; }
    PointD PointAt(int32_t i) const { return {double(X(i)), double(Y(i))}; }
    bool IsEmpty() const { return count_ == 0 || (counted_ && count_ == 1); }

    // Empties the buffer and releases the array; a counted buffer holds {0}.
    void Clear();
    // Hands the array to the caller (who frees it with delete[]) and writes the
    // number of elements in use to elementCount when given. A counted buffer
    // starts over with {0} in a new array.
    int32_t* Detach(int32_t* elementCount = nullptr);
    // Adopts an external array of that many elements in this buffer's layout.
    void Attach(int32_t* array, int32_t elements, bool owns);
    // Adopts an external plain array of x,y pairs; the buffer becomes plain.
    void AttachPoints(int32_t* array, int32_t points, bool owns);
    // Reads a packed geometry record (word 0 = type | count << 8, then the
    // pairs) in place as a counted buffer, not owning. Element 0 is then the
    // record's first word, so such a buffer is for reading only.
    void AttachPacked(int32_t* record);

    int32_t* Data() { return data_; }
    const int32_t* Data() const { return data_; }
    // Elements in use (not points) and elements allocated.
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    bool Owns() const { return owns_; }
    bool IsCounted() const { return counted_; }
    PointStorage* Storage() const { return storage_; }

private:
    void Release();
    int32_t* NewArray(int32_t elements);

    int32_t* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    bool owns_ = false;
    bool counted_ = false;
    PointStorage* storage_ = nullptr;
};
