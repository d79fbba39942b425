// Objects numbered 0, 1, 2 ... in the order they were added, iterated in
// that order. The collection deletes its objects only in DeleteAll, which
// the owner of the objects calls.
//
// Threads: no lock; its owner's thread.
#pragma once

#include <cstdint>
#include <map>

template <typename T>
class NumberedCollection {
public:
    // Takes the next number; returns it.
    int32_t Add(T* object) {
        objects_[next_] = object;
        return next_++;
    }
    // Null when no object has that number.
    T* Find(int32_t key) const {
        const auto it = objects_.find(key);
        return it != objects_.end() ? it->second : nullptr;
    }
    void DeleteAll() {
        for (auto& [key, object] : objects_) delete object;
        objects_.clear();
    }
    size_t Size() const { return objects_.size(); }
    auto begin() const { return objects_.begin(); }
    auto end() const { return objects_.end(); }

private:
    int32_t next_ = 0;
    std::map<int32_t, T*> objects_;
};
