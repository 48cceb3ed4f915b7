#pragma once
// What the block loops over UTF-8 share (the Unicode reader's, and UTF-8 to
// TSCII in one pass): the vector operations, once for 16 bytes with SSE2 and
// once for 32 with AVX2 (compiled for that target and chosen at run time,
// has_avx2), and the compares that find Tamil characters in a block.  Each
// width is a namespace offering V, WIDTH, ALL_LANES and the same operations,
// so that one loop, included into a namespace of each, serves both.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define KAVIRON_UNICODE_BLOCKS_AVX2 1
#endif
#endif

#if defined(__SSE2__)

namespace kaviron::unicode_blocks {

// Codes the blocks compare with: 0x80 + a place in the Tamil block.
inline constexpr std::uint8_t code_at(unsigned place) { return static_cast<std::uint8_t>(0x80 + place); }

namespace sse2 {

#define KAVIRON_BLOCKS_TARGET
using V = __m128i;
inline constexpr std::size_t WIDTH = 16;
inline constexpr std::uint32_t ALL_LANES = 0xFFFF;

inline V load(const std::uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline V zero() noexcept { return _mm_setzero_si128(); }
// A byte in every lane, made once before a loop: hidden from the compiler's
// constant folding, which would otherwise make it again at every use.
inline V splat(std::uint8_t b) noexcept {
    V v = _mm_set1_epi8(static_cast<char>(b));
#if defined(__x86_64__) || defined(__i386__)
    asm("" : "+x"(v));
#endif
    return v;
}
inline V and_(V a, V b) noexcept { return _mm_and_si128(a, b); }
inline V or_(V a, V b) noexcept { return _mm_or_si128(a, b); }
inline V andnot_(V a, V b) noexcept { return _mm_andnot_si128(a, b); }  // b and not a
inline V eq(V a, V b) noexcept { return _mm_cmpeq_epi8(a, b); }
inline V sub(V a, V b) noexcept { return _mm_sub_epi8(a, b); }
inline V min_(V a, V b) noexcept { return _mm_min_epu8(a, b); }
inline V greater(V a, V b) noexcept { return _mm_cmpgt_epi8(a, b); }  // as signed bytes
inline V select(V where, V a, V b) noexcept { return or_(and_(where, a), andnot_(where, b)); }
// Each lane gets the lane K before it; the first K get nothing.
template <int K>
inline V up(V x) noexcept { return _mm_slli_si128(x, K); }
// Each lane gets the lane K after it; the last K get nothing.
template <int K>
inline V down(V x) noexcept { return _mm_srli_si128(x, K); }
inline std::uint32_t lanes(V x) noexcept { return static_cast<std::uint32_t>(_mm_movemask_epi8(x)); }
// Each lane's code with its row above it, as 16-bit entry numbers.
inline void store_entries(V code, V row, std::uint16_t* entry) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(entry), _mm_unpacklo_epi8(code, row));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(entry + 8), _mm_unpackhi_epi8(code, row));
}
// Counts per lane, one more where `hits` is 0xFF; and their sum.
inline V count(V counts, V hits) noexcept { return _mm_sub_epi8(counts, hits); }
inline std::uint64_t sum(V x) noexcept {
    const V s = _mm_sad_epu8(x, zero());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si32(s)) + static_cast<std::uint64_t>(_mm_extract_epi16(s, 4));
}

#include "readers/unicode_blocks_tamil.inc"
#undef KAVIRON_BLOCKS_TARGET

}  // namespace sse2

#if KAVIRON_UNICODE_BLOCKS_AVX2

namespace avx2 {

#define KAVIRON_BLOCKS_TARGET __attribute__((target("avx2")))
using V = __m256i;
inline constexpr std::size_t WIDTH = 32;
inline constexpr std::uint32_t ALL_LANES = 0xFFFFFFFF;

KAVIRON_BLOCKS_TARGET inline V load(const std::uint8_t* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KAVIRON_BLOCKS_TARGET inline V zero() noexcept { return _mm256_setzero_si256(); }
KAVIRON_BLOCKS_TARGET inline V splat(std::uint8_t b) noexcept {
    V v = _mm256_set1_epi8(static_cast<char>(b));
    asm("" : "+x"(v));
    return v;
}
KAVIRON_BLOCKS_TARGET inline V and_(V a, V b) noexcept { return _mm256_and_si256(a, b); }
KAVIRON_BLOCKS_TARGET inline V or_(V a, V b) noexcept { return _mm256_or_si256(a, b); }
KAVIRON_BLOCKS_TARGET inline V andnot_(V a, V b) noexcept { return _mm256_andnot_si256(a, b); }
KAVIRON_BLOCKS_TARGET inline V eq(V a, V b) noexcept { return _mm256_cmpeq_epi8(a, b); }
KAVIRON_BLOCKS_TARGET inline V sub(V a, V b) noexcept { return _mm256_sub_epi8(a, b); }
KAVIRON_BLOCKS_TARGET inline V min_(V a, V b) noexcept { return _mm256_min_epu8(a, b); }
KAVIRON_BLOCKS_TARGET inline V greater(V a, V b) noexcept { return _mm256_cmpgt_epi8(a, b); }
KAVIRON_BLOCKS_TARGET inline V select(V where, V a, V b) noexcept { return _mm256_blendv_epi8(b, a, where); }
// Across the two halves: the high half takes the end of the low one.
template <int K>
KAVIRON_BLOCKS_TARGET inline V up(V x) noexcept {
    return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 16 - K);
}
// The low half takes the start of the high one.
template <int K>
KAVIRON_BLOCKS_TARGET inline V down(V x) noexcept {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(x, x, 0x81), x, K);
}
KAVIRON_BLOCKS_TARGET inline std::uint32_t lanes(V x) noexcept { return static_cast<std::uint32_t>(_mm256_movemask_epi8(x)); }
// The bytes interleave within each half, so the quarters go in order first.
KAVIRON_BLOCKS_TARGET inline void store_entries(V code, V row, std::uint16_t* entry) noexcept {
    const V c = _mm256_permute4x64_epi64(code, 0xD8), r = _mm256_permute4x64_epi64(row, 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(entry), _mm256_unpacklo_epi8(c, r));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(entry + 16), _mm256_unpackhi_epi8(c, r));
}
KAVIRON_BLOCKS_TARGET inline V count(V counts, V hits) noexcept { return _mm256_sub_epi8(counts, hits); }
KAVIRON_BLOCKS_TARGET inline std::uint64_t sum(V x) noexcept {
    const V s = _mm256_sad_epu8(x, zero());
    return static_cast<std::uint64_t>(_mm256_extract_epi64(s, 0)) + static_cast<std::uint64_t>(_mm256_extract_epi64(s, 1)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(s, 2)) + static_cast<std::uint64_t>(_mm256_extract_epi64(s, 3));
}

#include "readers/unicode_blocks_tamil.inc"
#undef KAVIRON_BLOCKS_TARGET

}  // namespace avx2

inline bool has_avx2() noexcept {
    static const bool found = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return found;
}

#endif  // KAVIRON_UNICODE_BLOCKS_AVX2

}  // namespace kaviron::unicode_blocks

#endif  // __SSE2__
