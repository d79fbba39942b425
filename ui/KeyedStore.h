#pragma once
// A store of shared, reference-counted resources (skin images, font
// requests) under a key, and the loader that makes a resource on a miss.
// Every Acquire, AddRef and Put counts one reference; every Release gives one
// back, and the resource is deleted with its last reference.
//
// Two things outlive what they would otherwise break:
// - Put over a key whose resource is still held retires the old resource; it
//   lives on, counted apart, until the last of its holders releases it.
// - An owner that goes away while handles still hold resources calls
//   Abandon instead of deleting the store: the store forgets its loader and
//   deletes itself when the last reference comes back, so handles released
//   late touch nothing that is gone.
// Releases name the resource as well as the key, so that a holder of a
// retired resource never gives back a reference of its successor.
// User-interface thread only.

#include <map>
#include <memory>
#include <utility>
#include <vector>

template <typename Key, typename Resource>
class ResourceCache {
public:
    virtual ~ResourceCache() = default;
    // A new resource for the key, which the store then owns; null when none
    // can be made (nothing is stored, the next request tries again).
    virtual Resource* Load(const Key& key) = 0;
    // Whether a resource stays in the store, uncounted, when its last
    // reference goes (false: it is deleted and its key forgotten).
    virtual bool KeepWhenReleased() const { return false; }
};

template <typename Key, typename Resource>
class KeyedStore {
public:
    using Loader = ResourceCache<Key, Resource>;

    // The loader is deleted with the store when ownsLoader.
    KeyedStore(Loader* loader, bool ownsLoader) : loader_(loader), ownsLoader_(ownsLoader) {}
    // Deletes every resource, the retired ones too, and the owned loader.
    virtual ~KeyedStore() {
        if (ownsLoader_) delete loader_;
    }
    KeyedStore(const KeyedStore&) = delete;
    KeyedStore& operator=(const KeyedStore&) = delete;

    // The key's resource with one more reference; on a miss the loader's
    // resource, stored with one reference. Null (nothing stored) when the
    // loader makes none or the store has been abandoned.
    Resource* Acquire(const Key& key) {
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            ++it->second.count;
            return it->second.resource.get();
        }
        if (loader_ == nullptr) return nullptr;
        Resource* made = loader_->Load(key);
        if (made != nullptr) entries_.emplace(key, Entry{std::unique_ptr<Resource>(made), 1, false});
        return made;
    }

    bool Contains(const Key& key) const { return entries_.count(key) != 0; }

    // Stores resource (taken over; null is ignored) under the key with one
    // reference, the putter's. A resource the key held before loses the
    // reference of its own putter, if it had one, and is retired while
    // others still hold it, deleted otherwise.
    void Put(const Key& key, Resource* resource) {
        if (resource == nullptr) return;
        std::unique_ptr<Resource> owned(resource);
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            entries_.emplace(key, Entry{std::move(owned), 1, true});
            return;
        }
        Entry& entry = it->second;
        if (entry.resource.get() == resource) {
            owned.release();
            return;
        }
        const int held = entry.count - (entry.put ? 1 : 0);
        if (held > 0) retired_.push_back({key, std::move(entry.resource), held});
        entry.resource = std::move(owned);
        entry.count = 1;
        entry.put = true;
    }

    // Drops the putter's reference of the key's resource and forgets the
    // key: the resource is retired while others still hold it, deleted
    // otherwise. Nothing for an absent key.
    void Remove(const Key& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return;
        const int held = it->second.count - (it->second.put ? 1 : 0);
        if (held > 0) retired_.push_back({key, std::move(it->second.resource), held});
        entries_.erase(it);
    }

    // One reference more on resource under key (null resource: the key's
    // current one). Nothing for a pair the store does not hold.
    void AddRef(const Key& key, const Resource* resource) {
        if (int* count = CountOf(key, resource)) ++*count;
    }

    // One reference less on resource under key (null resource: the key's
    // current one); the last one deletes it. A pair the store does not hold
    // is a fault of the caller and changes nothing.
    void Release(const Key& key, const Resource* resource) {
        auto it = entries_.find(key);
        if (it != entries_.end() && (resource == nullptr || it->second.resource.get() == resource)) {
            if (--it->second.count <= 0) {
                const bool keep = loader_ != nullptr && loader_->KeepWhenReleased();
                if (keep) {
                    it->second.count = 0;
                } else {
                    entries_.erase(it);
                }
            }
        } else {
            for (size_t i = 0; i < retired_.size(); ++i) {
                if (retired_[i].resource.get() != resource || !(retired_[i].key == key)) continue;
                if (--retired_[i].count <= 0) retired_.erase(retired_.begin() + i);
                break;
            }
        }
        if (abandoned_ && entries_.empty() && retired_.empty()) delete this;
    }

    // For the owner that goes away: deletes the store now when nothing is
    // held, else forgets the loader (deleting it when owned) and deletes the
    // store when the last reference comes back. The owner's pointer must not
    // be used afterwards.
    void Abandon() {
        if (ownsLoader_) delete loader_;
        loader_ = nullptr;
        ownsLoader_ = false;
        abandoned_ = true;
        // Kept resources have no holder left to bring them back.
        for (auto it = entries_.begin(); it != entries_.end();) {
            it = it->second.count <= 0 ? entries_.erase(it) : std::next(it);
        }
        if (entries_.empty() && retired_.empty()) delete this;
    }

    // References of the key's current resource; 0 when absent.
    int Count(const Key& key) const {
        auto it = entries_.find(key);
        return it == entries_.end() ? 0 : it->second.count;
    }
    // Resources kept alive after a Put replaced them.
    size_t RetiredCount() const { return retired_.size(); }

private:
    struct Entry {
        std::unique_ptr<Resource> resource;
        int count = 0;
        bool put = false;  // one of the references is the putter's
    };
    struct Retired {
        Key key;
        std::unique_ptr<Resource> resource;
        int count = 0;
    };

    int* CountOf(const Key& key, const Resource* resource) {
        auto it = entries_.find(key);
        if (it != entries_.end() && (resource == nullptr || it->second.resource.get() == resource))
            return &it->second.count;
        for (Retired& r : retired_) {
            if (r.resource.get() == resource && r.key == key) return &r.count;
        }
        return nullptr;
    }

    Loader* loader_;
    bool ownsLoader_;
    bool abandoned_ = false;
    std::map<Key, Entry> entries_;
    std::vector<Retired> retired_;
};
