/*
 * Manages one int32 array that grows by moving into a larger one. Arrays the buffer makes come
 * from NewArray, which picks the heap or the given PointStorage, and owns_ records whether Release
 * may delete the current one. In a counted buffer AppendPoint keeps the count in element 0, so
 * that element has to exist before the first pair; the constructor, Clear and Detach put it there.
 */
#include "mapdata/PointBuffer.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace {
// Requests this large would overflow the 32-bit byte count of an allocation;
// they fail like an exhausted heap.
constexpr int32_t kMaxElements = 0x40000000;

// Converting a double outside int32 (or NaN) is undefined; clipping far off
// screen can get there, so such values saturate, NaN at the low end as the
// rasteriser's float conversion does.
int32_t SaturateToInt32(double v) {
    // Compared in negated form so that NaN takes this branch. The bound lies one below the minimum
    // because -2147483648.5 still truncates into range.
    if (!(v > -2147483649.0)) return std::numeric_limits<int32_t>::min();
    if (!(v < 2147483648.0)) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

}  // namespace

int32_t* PointBuffer::NewArray(int32_t elements) {
    if (elements < 0 || elements >= kMaxElements) throw std::bad_alloc();
    if (storage_ == nullptr) return new int32_t[elements];
    int32_t* array = storage_->AllocateElements(elements);
    if (array == nullptr) throw std::bad_alloc();
    return array;
}

PointBuffer::PointBuffer(bool counted, int32_t capacity, PointStorage* storage)
    : storage_(storage) {
    // One extra element holds the count: a counted buffer for 10 points gets 21, so the 0 appended
    // below never makes it grow.
    Reset(2 * capacity + (counted ? 1 : 0));
    counted_ = counted;
    if (counted_) AppendElement(0);
}

PointBuffer::PointBuffer(const PointBuffer& other) : counted_(other.counted_) {
    Reset(other.count_);
    std::copy(other.data_, other.data_ + other.count_, data_);
    count_ = other.count_;
}

PointBuffer& PointBuffer::operator=(const PointBuffer& other) {
    // Without this test Reset would release the very array that is about to be copied.
    if (this == &other) return *this;
    Reset(other.count_);
    std::copy(other.data_, other.data_ + other.count_, data_);
    count_ = other.count_;
    counted_ = other.counted_;
    return *this;
}

// The member initializers run first, so the assignment's Release finds a null array that is not
// owned.
PointBuffer::PointBuffer(PointBuffer&& other) noexcept { *this = std::move(other); }

PointBuffer& PointBuffer::operator=(PointBuffer&& other) noexcept {
    if (this == &other) return *this;
    Release();
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    owns_ = std::exchange(other.owns_, false);
    counted_ = std::exchange(other.counted_, false);
    storage_ = other.storage_;
    return *this;
}

PointBuffer::~PointBuffer() { Release(); }

void PointBuffer::Release() {
    if (owns_) delete[] data_;
    data_ = nullptr;
}

void PointBuffer::Reset(int32_t elements) {
    Release();
    count_ = 0;
    capacity_ = elements;
    owns_ = elements > 0 && storage_ == nullptr;
    if (elements > 0) data_ = NewArray(elements);
}

void PointBuffer::Reallocate(int32_t elements) {
    int32_t* array = NewArray(elements);
    // A smaller size drops elements from the end.
    count_ = std::min(count_, elements);
    std::copy(data_, data_ + count_, array);
    Release();
    data_ = array;
    owns_ = storage_ == nullptr;
    capacity_ = elements;
}

// Capacities run 0, 20, 40, 80, 160, 213. A larger extra wins: capacity 20 with extra 50 gives 70,
// not 40.
void PointBuffer::Grow(int32_t extra) {
    int64_t next;
    if (capacity_ == 0) {
        next = 20;
    } else if (capacity_ < 100) {
        next = int64_t{capacity_} * 2;
    } else {
        next = capacity_ + capacity_ / 3;
    }
    if (extra != 0 && int64_t{capacity_} + extra > next) next = int64_t{capacity_} + extra;
    if (next >= kMaxElements) throw std::bad_alloc();
    Reallocate(int32_t(next));
}

void PointBuffer::AppendElement(int32_t value) {
    // An attached array counts as full, so the first append moves its contents into a new array
    // and leaves a borrowed one unextended.
    if (count_ == capacity_) Grow(0);
    data_[count_++] = value;
}

void PointBuffer::AppendPoint(int32_t x, int32_t y) {
    AppendElement(x);
    AppendElement(y);
    // Done last, because either append may have moved the array.
    if (counted_) ++data_[0];
}

void PointBuffer::AppendDoublePoint(const PointD& p) {
    AppendPoint(SaturateToInt32(p.x), SaturateToInt32(p.y));
}

void PointBuffer::Clear() {
    Reset(0);
    if (counted_) AppendElement(0);
}

int32_t* PointBuffer::Detach(int32_t* elementCount) {
    int32_t* array = data_;
    // Counts elements, not points: two points in a counted buffer give 5.
    if (elementCount != nullptr) *elementCount = count_;
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    owns_ = false;
    if (counted_) AppendElement(0);
    return array;
}

void PointBuffer::Attach(int32_t* array, int32_t elements, bool owns) {
    // counted_ stays as it was; AttachPacked and AttachPoints set it afterwards.
    Release();
    data_ = array;
    count_ = elements;
    capacity_ = elements;
    owns_ = owns;
}

void PointBuffer::AttachPacked(int32_t* record) {
    // The unsigned shift keeps a large count from turning negative. A first word of 0x302 means
    // type 2 with 3 points, hence 7 elements.
    const int32_t points = int32_t(uint32_t(record[0]) >> 8);
    Attach(record, 2 * points + 1, false);
    counted_ = true;
}

void PointBuffer::AttachPoints(int32_t* array, int32_t points, bool owns) {
    Attach(array, 2 * points, owns);
    counted_ = false;
}
