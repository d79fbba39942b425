// A recursive lock: the thread that holds it may enter again, and must leave
// as often as it entered. Callers pair Enter and Leave by hand, or hold it for
// a scope with ScopedCriticalSection.
#pragma once

#include <mutex>

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a critical section for the life of the object; a null one is no
// lock at all, for owners whose lock is optional.
class ScopedCriticalSection {
public:
    explicit ScopedCriticalSection(CriticalSection* cs) : cs_(cs) {
        if (cs_ != nullptr) cs_->Enter();
    }
    explicit ScopedCriticalSection(CriticalSection& cs) : ScopedCriticalSection(&cs) {}
    ~ScopedCriticalSection() {
        if (cs_ != nullptr) cs_->Leave();
    }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

private:
    CriticalSection* cs_;
};
