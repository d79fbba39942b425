#pragma once

#include <new>
#include <utility>

#include "mapdata/BufferAllocator.h"

// Base of objects that a map source may build in its own allocator. Deleting
// one (plain `delete`) hands its storage back to that allocator when it has
// one, so callers release map objects and geometries the same way whatever
// made them.
class OwnedObject {
public:
    explicit OwnedObject(BufferAllocator* owner = nullptr) : owner_(owner) {}
    virtual ~OwnedObject() = default;

    BufferAllocator* Owner() const { return owner_; }

    // Runs the destructor, then frees the storage through the owner, or with
    // the global delete when there is none.
    void operator delete(OwnedObject* object, std::destroying_delete_t) {
        void* storage = dynamic_cast<void*>(object);
        BufferAllocator* owner = object->owner_;
        object->~OwnedObject();
        if (owner != nullptr) {
            owner->Free(storage, 0);
        } else {
            ::operator delete(storage);
        }
    }

protected:
    OwnedObject(const OwnedObject&) = delete;
    OwnedObject& operator=(const OwnedObject&) = delete;

private:
    template <class T, class... Args>
    friend T* NewOwnedObject(BufferAllocator* owner, Args&&... args);

    BufferAllocator* owner_;
};

// Builds a T in storage from owner (the heap when owner is null) and records
// the owner so that `delete` returns it there. Null when the allocator has no
// room; a throwing constructor gives the storage back before the exception
// passes on.
template <class T, class... Args>
T* NewOwnedObject(BufferAllocator* owner, Args&&... args) {
    if (owner == nullptr) return new T(std::forward<Args>(args)...);
    void* storage = owner->Allocate(sizeof(T));
    if (storage == nullptr) return nullptr;
    T* object;
    try {
        object = ::new (storage) T(std::forward<Args>(args)...);
    } catch (...) {
        owner->Free(storage, 0);
        throw;
    }
    static_cast<OwnedObject*>(object)->owner_ = owner;
    return object;
}
