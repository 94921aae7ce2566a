#pragma once
// SQLite copies the text and blob columns of a row with the C library's copy routines, whose
// AVX-512 forms leave the upper halves of the vector registers in use on some processors. Until
// they are cleared, every SSE instruction that follows (any arithmetic on doubles, the conversion
// of a price) pays for it: measured on a scan reading one text column and summing in doubles, a
// step took three times as long as with the registers cleared. Clearing them is one instruction,
// worth it before and after every step.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace db::detail {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) inline void ClearUpperVectorsAvx() {
    _mm256_zeroupper();
}
inline void SettleVectorUnit() {
    // The instruction exists only on processors with AVX.
    static const bool hasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx") != 0);
    if (hasAvx)
        ClearUpperVectorsAvx();
}
#else
inline void SettleVectorUnit() {}
#endif

} // namespace db::detail
