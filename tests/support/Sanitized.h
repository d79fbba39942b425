#pragma once

// Whether this build runs under AddressSanitizer or ThreadSanitizer, whose
// allocators replace malloc and whose runtimes come with the programs: gcc
// says so with macros of its own, clang only through __has_feature (and
// links its runtime into the program, where no shared object names it).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TROVIKA_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TROVIKA_TEST_SANITIZED 1
#endif
#endif
