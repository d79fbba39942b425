// Counts the program's heap requests while a test asks for it, by replacing
// the global operator new and delete (which otherwise only forward to
// malloc and free). The replacements are definitions: include this header in
// exactly one file of a test program.
//
// Under clang's address or thread sanitizer the runtime is linked into the
// program whole, its operator new included, so a replacement would be a
// second definition. There the sanitizer's allocation hook counts instead;
// it sees malloc as well as new, which a test that expects no heap requests
// at all may only welcome.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace heap_counter {

inline std::atomic<bool> counting{false};
inline std::atomic<int> allocations{0};

}  // namespace heap_counter

#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TROVIKA_HEAP_COUNTER_HOOK 1
#endif
#endif

#ifdef TROVIKA_HEAP_COUNTER_HOOK

#include <sanitizer/allocator_interface.h>

namespace heap_counter {

inline void CountAllocation(const volatile void*, std::size_t) {
    if (counting) ++allocations;
}
inline void IgnoreFree(const volatile void*) {}
inline const int hooked = __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &IgnoreFree);

}  // namespace heap_counter

#else

void* operator new(std::size_t size) {
    if (heap_counter::counting) ++heap_counter::allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The no-throw form too, or a sanitiser's own would pair with the free below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (heap_counter::counting) ++heap_counter::allocations;
    return std::malloc(size == 0 ? 1 : size);
}
// GCC cannot tell that this replacement pairs with the new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

#endif
