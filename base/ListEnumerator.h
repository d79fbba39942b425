// A small cursor over a list, the base of the place histories: Next walks
// the elements from the first and answers null once past the last, which
// also starts the walk over.
#pragma once

#include <iterator>
#include <list>

template <class T>
class Enumerator {
public:
    virtual ~Enumerator() = default;
    virtual void Reset() { started_ = false; }
    virtual T* Next() = 0;
    virtual T* Prev() { return nullptr; }
    virtual T* Seek(int) { return nullptr; }

protected:
    bool started_ = false;
};

template <class T>
class ListEnumerator : public Enumerator<T> {
public:
    ListEnumerator() { Reset(); }

    void Reset() override {
        this->started_ = false;
        index_ = -1;
        it_ = items_.end();
    }

    // The first element after a reset, then each following one; null past
    // the end (and the walk starts over).
    T* Next() override {
        if (!this->started_) {
            this->started_ = true;
            it_ = items_.begin();
            index_ = 0;
        } else if (it_ != items_.end()) {
            ++it_;
            ++index_;
        }
        if (it_ == items_.end()) {
            Reset();
            return nullptr;
        }
        return Current();
    }

    // The element before the current one; null at the first or before a walk.
    T* Prev() override {
        if (!this->started_ || items_.empty() || index_ <= 0) return nullptr;
        return Seek(index_ - 1);
    }

    // The element at index n, which becomes the current one; null (and
    // nothing changes) outside the list.
    T* Seek(int n) override {
        if (n < 0 || static_cast<size_t>(n) >= items_.size()) return nullptr;
        it_ = std::next(items_.begin(), n);
        index_ = n;
        this->started_ = true;
        return Current();
    }

    void Clear() {
        items_.clear();
        Reset();
    }

    // The element under the cursor; null before a walk or past the end.
    T* Current() { return this->started_ && it_ != items_.end() ? &*it_ : nullptr; }
    int Index() const { return index_; }

    // The elements. An owner that removes the element under the cursor
    // calls Reset afterwards.
    std::list<T>& Items() { return items_; }
    const std::list<T>& Items() const { return items_; }

private:
    std::list<T> items_;
    typename std::list<T>::iterator it_;
    int index_ = -1;
};
