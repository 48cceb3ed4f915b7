#include "python/avx512_text.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KAVIRON_AVX512_LOOPS 1
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the intrinsics' deliberately undefined start values for
// uninitialised variables (its bug 105593).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace kaviron::python::avx512 {

#if KAVIRON_AVX512_LOOPS

// Built for any x86-64; only these functions use the wider instructions, and
// only once available() has said yes.
#define KAVIRON_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt,lzcnt")))

bool available() noexcept {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("popcnt");
    }();
    return yes;
}

namespace {

KAVIRON_AVX512_TARGET inline __m512i units_of(std::uint16_t u) noexcept {
    return _mm512_set1_epi16(static_cast<short>(u));
}

KAVIRON_AVX512_TARGET inline __m512i dwords_of(std::uint32_t d) noexcept {
    return _mm512_set1_epi32(static_cast<int>(d));
}

// Sixteen units widened to 32 bits.
KAVIRON_AVX512_TARGET inline __m512i load16(const std::uint8_t* u) noexcept {
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u)));
}
KAVIRON_AVX512_TARGET inline __m512i load16(const std::uint16_t* u) noexcept {
    return _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u)));
}
KAVIRON_AVX512_TARGET inline __m512i load16(const std::uint32_t* u) noexcept { return _mm512_loadu_si512(u); }

template <class Unit>
KAVIRON_AVX512_TARGET Encoded encode_units(const Unit* units, std::size_t count, std::uint8_t* out,
                                           std::size_t room) noexcept {
    Encoded e;
    while (count - e.read >= 16 && room - e.written >= 64) {
        const __m512i c = load16(units + e.read);
        if constexpr (sizeof(Unit) > 1) {
            // Surrogates and characters beyond U+FFFF are the plain loop's.
            __mmask16 odd = _mm512_cmpeq_epi32_mask(_mm512_and_si512(c, dwords_of(0xFFFFF800)), dwords_of(0xD800));
            if constexpr (sizeof(Unit) > 2) odd |= _mm512_cmpgt_epu32_mask(c, dwords_of(0xFFFF));
            if (odd != 0) break;
        }
        // Each character's bytes in the low bytes of its lane, first byte lowest.
        const __mmask16 one = _mm512_cmplt_epu32_mask(c, dwords_of(0x80));
        const __mmask16 three = _mm512_cmpge_epu32_mask(c, dwords_of(0x800));
        const __m512i two_bytes = _mm512_or_si512(
            _mm512_or_si512(dwords_of(0x80C0), _mm512_srli_epi32(c, 6)),
            _mm512_and_si512(_mm512_slli_epi32(c, 8), dwords_of(0x3F00)));
        const __m512i three_bytes = _mm512_or_si512(
            _mm512_or_si512(dwords_of(0x8080E0), _mm512_srli_epi32(c, 12)),
            _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi32(c, 2), dwords_of(0x3F00)),
                            _mm512_and_si512(_mm512_slli_epi32(c, 16), dwords_of(0x3F0000))));
        __m512i bytes = _mm512_mask_blend_epi32(one, two_bytes, c);
        bytes = _mm512_mask_blend_epi32(three, bytes, three_bytes);
        // Which bytes of each lane are the character's: one, two or three.
        __m512i used = _mm512_mask_blend_epi32(one, dwords_of(0x0101), dwords_of(0x01));
        used = _mm512_mask_blend_epi32(three, used, dwords_of(0x010101));
        const __mmask64 keep = _mm512_test_epi8_mask(used, used);
        _mm512_storeu_si512(out + e.written, _mm512_maskz_compress_epi8(keep, bytes));
        e.written += static_cast<std::size_t>(__builtin_popcountll(keep));
        e.read += 16;
    }
    return e;
}

}  // namespace

// One half of a block: 32 characters, one starting at each of the 32
// bytes at p, with the two bytes after each; the lanes that are not a
// character's first byte are taken out by the caller.
KAVIRON_AVX512_TARGET inline __m512i characters_at(const std::uint8_t* p, __mmask32 lead23,
                                                   __mmask32 lead3) noexcept {
    const __m512i b0 = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    const __m512i b1 = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)));
    const __m512i b2 = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2)));
    // Two bytes: 110xxxxx 10yyyyyy; three: 1110xxxx 10yyyyyy 10zzzzzz, whose
    // xxxx sits where the two-byte form has its low four x (bit 4 is 0 there).
    const __m512i low1 = _mm512_and_si512(b1, units_of(0x3F));
    const __m512i two = _mm512_ternarylogic_epi32(_mm512_slli_epi16(b0, 6), units_of(0x07C0), low1, 0xEA);  // a & b | c
    const __m512i three = _mm512_ternarylogic_epi32(_mm512_slli_epi16(two, 6), b2, units_of(0x3F), 0xF8);  // a | b & c
    __m512i units = _mm512_mask_mov_epi16(b0, lead23, two);
    return _mm512_mask_mov_epi16(units, lead3, three);
}

// Each block of 64 bytes at p is read with the two bytes after it, so that
// every position has the character that would start there; the positions
// that are not continuation bytes keep theirs, compressed into place.  A
// character that starts near the end of a block is finished with the bytes
// after it, which the next block checks are continuation bytes (`carry`);
// when no next block checks them, it is taken back and left to the caller.
KAVIRON_AVX512_TARGET Decoded utf8_to_ucs2(const std::uint8_t* in, std::size_t n, std::uint16_t* out) noexcept {
    constexpr std::ptrdiff_t BLOCK = 64;
    const std::uint8_t* p = in;
    const std::uint8_t* const end = in + n;
    std::uint16_t* w = out;
    std::uint64_t carry = 0;  // the first positions of this block that must be continuation bytes
    const std::uint8_t* last_start = in;  // of the last character of the block before
    // The largest byte of the blocks decoded, but for the last block: its
    // own.  A unit above U+00FF comes from a lead byte from C4 on.
    __m512i largest = _mm512_setzero_si512();
    __m512i last = _mm512_setzero_si512();
    while (end - p >= BLOCK + 2) {
        const __m512i x0 = _mm512_loadu_si512(p);
        const __m512i x1 = _mm512_loadu_si512(p + 1);
        const __mmask64 cont = _mm512_cmplt_epi8_mask(x0, _mm512_set1_epi8(-64));  // 80..BF
        const __mmask64 lead23 = _mm512_cmpge_epu8_mask(x0, _mm512_set1_epi8(static_cast<char>(0xC0)));
        const __mmask64 lead3 = _mm512_cmpge_epu8_mask(x0, _mm512_set1_epi8(static_cast<char>(0xE0)));
        // Four-byte leads and bytes that open nothing (F0..FF), overlong
        // leads (C0, C1), overlong three-byte forms (E0 80..9F) and surrogates (ED A0..BF).
        const __m512i a0 = _mm512_set1_epi8(static_cast<char>(0xA0));
        const __mmask64 odd =
            _mm512_cmpge_epu8_mask(x0, _mm512_set1_epi8(static_cast<char>(0xF0))) |
            _mm512_mask_cmplt_epu8_mask(lead23, x0, _mm512_set1_epi8(static_cast<char>(0xC2))) |
            _mm512_mask_cmplt_epu8_mask(_mm512_cmpeq_epi8_mask(x0, _mm512_set1_epi8(static_cast<char>(0xE0))), x1, a0) |
            _mm512_mask_cmpge_epu8_mask(_mm512_cmpeq_epi8_mask(x0, _mm512_set1_epi8(static_cast<char>(0xED))), x1, a0);
        const std::uint64_t need = (lead23 << 1) | (lead3 << 2) | carry;
        if ((odd | (need ^ cont)) != 0) break;

        const __mmask64 starts = ~cont;
        const __m512i low = _mm512_maskz_compress_epi16(static_cast<__mmask32>(starts),
                                                        characters_at(p, static_cast<__mmask32>(lead23),
                                                                      static_cast<__mmask32>(lead3)));
        const __m512i high = _mm512_maskz_compress_epi16(static_cast<__mmask32>(starts >> 32),
                                                         characters_at(p + 32, static_cast<__mmask32>(lead23 >> 32),
                                                                       static_cast<__mmask32>(lead3 >> 32)));
        _mm512_storeu_si512(w, low);
        w += __builtin_popcount(static_cast<__mmask32>(starts));
        _mm512_storeu_si512(w, high);
        w += __builtin_popcount(static_cast<__mmask32>(starts >> 32));
        largest = _mm512_max_epu8(largest, last);
        last = x0;
        // The last character of a block starts in its second half whenever it runs on into the next.
        if (starts != 0) last_start = p + 63 - __builtin_clzll(starts);
        carry = (lead23 >> 63) | (lead3 >> 62);
        p += BLOCK;
    }
    if (carry != 0) {
        // The last character runs past the blocks checked: taken back.
        --w;
        const auto before = static_cast<unsigned>(last_start - (p - BLOCK));
        last = _mm512_maskz_mov_epi8((std::uint64_t{1} << before) - 1, last);
        p = last_start;
    }
    largest = _mm512_max_epu8(largest, last);
    Decoded d;
    d.read = static_cast<std::size_t>(p - in);
    d.written = static_cast<std::size_t>(w - out);
    d.latin1 = _mm512_cmpge_epu8_mask(largest, _mm512_set1_epi8(static_cast<char>(0xC4))) == 0;
    return d;
}

Encoded encode(const std::uint8_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept {
    return encode_units(units, count, out, room);
}
Encoded encode(const std::uint16_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept {
    return encode_units(units, count, out, room);
}
Encoded encode(const std::uint32_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept {
    return encode_units(units, count, out, room);
}

#else

bool available() noexcept { return false; }
Decoded utf8_to_ucs2(const std::uint8_t*, std::size_t, std::uint16_t*) noexcept { return {}; }
Encoded encode(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t) noexcept { return {}; }
Encoded encode(const std::uint16_t*, std::size_t, std::uint8_t*, std::size_t) noexcept { return {}; }
Encoded encode(const std::uint32_t*, std::size_t, std::uint8_t*, std::size_t) noexcept { return {}; }

#endif

}  // namespace kaviron::python::avx512
