// The one fill of a run of 32-bit pixels (or depth words) with one value,
// shared by the spans of the drawers, the clears of pictures and depth
// buffers and the backgrounds of dialogs. A plain loop stores a pixel at a
// time (the compiler does not widen it at our optimisation level); here the
// run is written sixteen bytes per store, four pixels at once.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Sets n words from p on to value; nothing for n <= 0.
inline void FillPixels(uint32_t* p, int64_t n, uint32_t value) {
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i wide = _mm_set1_epi32(static_cast<int32_t>(value));
        for (; n >= 16; n -= 16, p += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), wide);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), wide);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), wide);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), wide);
        }
        for (; n >= 4; n -= 4, p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), wide);
        // The last one to three words by one store overlapping the run's end.
        if (n > 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), wide);
        return;
    }
#endif
    for (; n > 0; --n) *p++ = value;
}
