/*
 * Converts between UTF-8 and the 8-, 16- and 32-bit code units of Python strings using AVX2. Each
 * loop handles 32 input bytes or eight units at a time and stops at the first block it cannot take
 * whole. It reports through avx512::Decoded or avx512::Encoded how far it got, so the caller
 * finishes the rest. Lanes are packed together by byte shuffles from two compile-time tables:
 * UNIT_PACKS for decoding and BYTE_PACKS for encoding. Without x86-64 GCC or Clang, the stubs at
 * the end report no support and no progress.
 */
#include "python/avx2_text.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KAVIRON_AVX2_LOOPS 1
#include <immintrin.h>
#endif

namespace kaviron::python::avx2 {

#if KAVIRON_AVX2_LOOPS

// Only the functions marked with this attribute may use AVX2, POPCNT and LZCNT; the rest of the
// file builds for plain x86-64, so callers reach these functions only after available() has said
// yes.
#define KAVIRON_AVX2_TARGET __attribute__((target("avx2,popcnt,lzcnt")))

bool available() noexcept {
    // The check runs once, on the first call; later calls return the stored answer.
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    }();
    return yes;
}

namespace {

// A byte shuffle, and for the encoder how many of its bytes count.
struct alignas(32) Shuffle {
    // A pshufb control: each byte picks a source byte, and 0x80 writes a zero instead.
    std::uint8_t bytes[16];
    // For UNIT_PACKS this counts units; for BYTE_PACKS it counts bytes.
    std::uint8_t count;
};

// Eight 16-bit lanes, by the mask of those kept: the shuffle that moves the
// kept lanes to the front, in order.
consteval std::array<Shuffle, 256> make_unit_packs() {
    // Example: keep 0b101 keeps lanes 0 and 2, giving bytes 0,1,4,5, then twelve 0x80, and count
    // 2.
    std::array<Shuffle, 256> t{};
    for (int keep = 0; keep < 256; ++keep) {
        int k = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if ((keep >> lane & 1) == 0) continue;
            t[keep].bytes[2 * k] = static_cast<std::uint8_t>(2 * lane);
            t[keep].bytes[2 * k + 1] = static_cast<std::uint8_t>(2 * lane + 1);
            ++k;
        }
        for (int b = 2 * k; b < 16; ++b) t[keep].bytes[b] = 0x80;  // zero
        t[keep].count = static_cast<std::uint8_t>(k);
    }
    return t;
}
inline constexpr std::array<Shuffle, 256> UNIT_PACKS = make_unit_packs();

// Four characters in the low bytes of 32-bit lanes, by which of them are
// from U+0080 on (bits 0..3) and from U+0800 on (bits 4..7): the shuffle
// that keeps their one, two or three bytes, in order.
consteval std::array<Shuffle, 256> make_byte_packs() {
    std::array<Shuffle, 256> t{};
    for (int key = 0; key < 256; ++key) {
        int k = 0;
        for (int lane = 0; lane < 4; ++lane) {
            // Example: key 0x21 makes lane 0 three bytes long and lanes 1 to 3 one byte each,
            // giving bytes 0,1,2,4,8,12 and count 6.
            const int length = 1 + (key >> lane & 1) + (key >> (lane + 4) & 1);
            for (int b = 0; b < length; ++b) t[key].bytes[k++] = static_cast<std::uint8_t>(4 * lane + b);
        }
        for (int b = k; b < 16; ++b) t[key].bytes[b] = 0x80;
        t[key].count = static_cast<std::uint8_t>(k);
    }
    return t;
}
inline constexpr std::array<Shuffle, 256> BYTE_PACKS = make_byte_packs();

KAVIRON_AVX2_TARGET inline __m256i bytes_of(int b) noexcept { return _mm256_set1_epi8(static_cast<char>(b)); }
KAVIRON_AVX2_TARGET inline __m256i units_of(int u) noexcept { return _mm256_set1_epi16(static_cast<short>(u)); }
KAVIRON_AVX2_TARGET inline __m256i dwords_of(int d) noexcept { return _mm256_set1_epi32(d); }

KAVIRON_AVX2_TARGET inline __m128i load128(const void* p) noexcept {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
KAVIRON_AVX2_TARGET inline __m256i load256(const void* p) noexcept {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
// One bit per byte, taken from that byte's top bit.
KAVIRON_AVX2_TARGET inline std::uint32_t mask_of(__m256i bytes) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// The 16 characters that would start at the 16 bytes at p (see avx512_text.cpp).
KAVIRON_AVX2_TARGET inline __m256i characters_at(const std::uint8_t* p) noexcept {
    // The loads reach p+17 and p+18, so 18 readable bytes are needed at p; the decoder's loop
    // condition ensures this for both halves.
    const __m256i b0 = _mm256_cvtepu8_epi16(load128(p));
    const __m256i low1 = _mm256_and_si256(_mm256_cvtepu8_epi16(load128(p + 1)), units_of(0x3F));
    const __m256i low2 = _mm256_and_si256(_mm256_cvtepu8_epi16(load128(p + 2)), units_of(0x3F));
    // Example: C3 A9 gives (0x30C0 & 0x7C0) | 0x29 = 0xE9. For E0 A4 95, two is 0x24, and three is
    // 0x24 << 6 | 0x15 = 0x915, because the 16-bit shift drops the lead's top bits.
    const __m256i two = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(b0, 6), units_of(0x07C0)), low1);
    const __m256i three = _mm256_or_si256(_mm256_slli_epi16(two, 6), low2);
    // The widened bytes are non-negative 16-bit values, so signed compares work here. Continuation
    // lanes keep b0, and the caller throws them away.
    const __m256i units = _mm256_blendv_epi8(b0, two, _mm256_cmpgt_epi16(b0, units_of(0xBF)));
    return _mm256_blendv_epi8(units, three, _mm256_cmpgt_epi16(b0, units_of(0xDF)));
}

// Writes the lanes of `units` that `keep` names at w; returns the end.
KAVIRON_AVX2_TARGET inline std::uint16_t* put_kept(std::uint16_t* w, __m128i units, std::uint32_t keep) noexcept {
    // All 16 bytes are stored even when fewer units are kept; the next store starts at the
    // returned end and overwrites the zeros.
    const Shuffle& s = UNIT_PACKS[keep];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_shuffle_epi8(units, load128(s.bytes)));
    return w + s.count;
}

// Eight units are widened to 32-bit lanes; the 8-bit form reads only 8 bytes.
KAVIRON_AVX2_TARGET inline __m256i load8(const std::uint8_t* u) noexcept {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(u))));
}
KAVIRON_AVX2_TARGET inline __m256i load8(const std::uint16_t* u) noexcept {
    return _mm256_cvtepu16_epi32(load128(u));
}
KAVIRON_AVX2_TARGET inline __m256i load8(const std::uint32_t* u) noexcept { return load256(u); }

template <class Unit>
KAVIRON_AVX2_TARGET avx512::Encoded encode_units(const Unit* units, std::size_t count, std::uint8_t* out,
                                                 std::size_t room) noexcept {
    avx512::Encoded e;
    // Eight characters make at most 24 bytes, but the second 16-byte store can start 12 bytes in
    // and so reach byte 28; that is why 32 bytes must be free.
    while (count - e.read >= 8 && room - e.written >= 32) {
        const __m256i c = load8(units + e.read);
        if constexpr (sizeof(Unit) > 1) {
            // Masking with 0xFFFFF800 catches D800..DFFF. Because the compares are signed, values
            // from 0x80000000 look negative, and the third test catches them. Any such unit leaves
            // the whole group of eight to the caller.
            __m256i odd = _mm256_cmpeq_epi32(_mm256_and_si256(c, dwords_of(static_cast<int>(0xFFFFF800))),
                                             dwords_of(0xD800));
            if constexpr (sizeof(Unit) > 2) {
                odd = _mm256_or_si256(odd, _mm256_cmpgt_epi32(c, dwords_of(0xFFFF)));
                odd = _mm256_or_si256(odd, _mm256_cmpgt_epi32(_mm256_setzero_si256(), c));
            }
            if (!_mm256_testz_si256(odd, odd)) break;
        }
        const __m256i from80 = _mm256_cmpgt_epi32(c, dwords_of(0x7F));
        const __m256i from800 = _mm256_cmpgt_epi32(c, dwords_of(0x7FF));
        // Example: U+00E9 gives 0x80C3 | 0x2900, which is bytes C3 A9. For U+0B95, three_bytes
        // comes to E0 AE 95. The wrong form in each lane is replaced by the blends that follow.
        const __m256i two_bytes = _mm256_or_si256(_mm256_or_si256(dwords_of(0x80C0), _mm256_srli_epi32(c, 6)),
                                                  _mm256_and_si256(_mm256_slli_epi32(c, 8), dwords_of(0x3F00)));
        const __m256i three_bytes = _mm256_or_si256(
            _mm256_or_si256(dwords_of(0x8080E0), _mm256_srli_epi32(c, 12)),
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(c, 2), dwords_of(0x3F00)),
                            _mm256_and_si256(_mm256_slli_epi32(c, 16), dwords_of(0x3F0000))));
        __m256i bytes = _mm256_blendv_epi8(c, two_bytes, from80);
        bytes = _mm256_blendv_epi8(bytes, three_bytes, from800);
        // One bit per 32-bit lane. The low half's key puts lanes 0 to 3 of m80 in bits 0..3 and
        // those of m800 in bits 4..7; the high half shifts m80 down and keeps m800's upper nibble
        // where it is.
        const auto m80 = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(from80)));
        const auto m800 = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(from800)));
        const Shuffle& low = BYTE_PACKS[(m80 & 0xF) | (m800 & 0xF) << 4];
        const Shuffle& high = BYTE_PACKS[(m80 >> 4) | (m800 & 0xF0)];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + e.written),
                         _mm_shuffle_epi8(_mm256_castsi256_si128(bytes), load128(low.bytes)));
        // The count advances by the bytes kept, so the second store overwrites the first one's
        // zero padding.
        e.written += low.count;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + e.written),
                         _mm_shuffle_epi8(_mm256_extracti128_si256(bytes, 1), load128(high.bytes)));
        e.written += high.count;
        e.read += 8;
    }
    return e;
}

}  // namespace

// As the AVX-512 blocks, 32 bytes at a time, each half of a block's
// characters compressed eight lanes at a time through UNIT_PACKS.
KAVIRON_AVX2_TARGET avx512::Decoded utf8_to_ucs2(const std::uint8_t* in, std::size_t n,
                                                 std::uint16_t* out) noexcept {
    constexpr std::ptrdiff_t BLOCK = 32;
    const std::uint8_t* p = in;
    const std::uint8_t* const end = in + n;
    std::uint16_t* w = out;
    std::uint64_t carry = 0;
    const std::uint8_t* last_start = in;
    __m256i largest = _mm256_setzero_si256();
    __m256i last = _mm256_setzero_si256();
    const __m256i zero = _mm256_setzero_si256();
    // The block reads x1 and the high characters_at reach 34 bytes past p.
    while (end - p >= BLOCK + 2) {
        const __m256i x0 = load256(p);
        const __m256i x1 = load256(p + 1);
        // As signed bytes: 80..BF are -128..-65, C0..FF are -64..-1.
        const __m256i high_bit = _mm256_cmpgt_epi8(zero, x0);
        // Bytes 80..BF, which are -128..-65 as signed bytes; ASCII is non-negative and so never
        // counts.
        const std::uint32_t cont = mask_of(_mm256_cmpgt_epi8(bytes_of(-64), x0));
        const std::uint32_t lead23 = mask_of(_mm256_and_si256(_mm256_cmpgt_epi8(x0, bytes_of(-65)), high_bit));
        const std::uint32_t lead3 = mask_of(_mm256_and_si256(_mm256_cmpgt_epi8(x0, bytes_of(-33)), high_bit));
        const __m256i odd = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi8(x0, bytes_of(-17)), high_bit),          // F0..FF
                            _mm256_cmpeq_epi8(_mm256_and_si256(x0, bytes_of(0xFE)), bytes_of(0xC0))),  // C0, C1
            _mm256_or_si256(
                _mm256_and_si256(_mm256_cmpeq_epi8(x0, bytes_of(0xE0)), _mm256_cmpgt_epi8(bytes_of(-96), x1)),
                _mm256_and_si256(_mm256_cmpeq_epi8(x0, bytes_of(0xED)),
                                 _mm256_and_si256(_mm256_cmpgt_epi8(x1, bytes_of(-97)), _mm256_cmpgt_epi8(zero, x1)))));
        // Bit i is set where byte i must be a continuation byte: one after each C0+ lead and two
        // after each E0+ lead, plus bits 0 and 1 carried from the block before. Bits from 32 up
        // are cut off here and checked through carry.
        const std::uint64_t need = (std::uint64_t{lead23} << 1) | (std::uint64_t{lead3} << 2) | carry;
        if ((mask_of(odd) | (static_cast<std::uint32_t>(need) ^ cont)) != 0) break;

        // Every byte that is not a continuation byte begins a character, whether ASCII or a lead.
        const std::uint32_t starts = ~cont;
        const __m256i low = characters_at(p);
        const __m256i high = characters_at(p + 16);
        w = put_kept(w, _mm256_castsi256_si128(low), starts & 0xFF);
        w = put_kept(w, _mm256_extracti128_si256(low, 1), starts >> 8 & 0xFF);
        w = put_kept(w, _mm256_castsi256_si128(high), starts >> 16 & 0xFF);
        w = put_kept(w, _mm256_extracti128_si256(high, 1), starts >> 24);
        // The previous block joins largest only now; the current block waits in last, so that its
        // final character can still be taken back.
        largest = _mm256_max_epu8(largest, last);
        last = x0;
        // Example: starts 0x80000001 has clz 0, so the last start is p+31.
        if (starts != 0) last_start = p + 31 - __builtin_clz(starts);
        // A lead at byte 31 requires byte 0 of the next block; an E0+ lead at byte 30 or 31
        // requires byte 0 or byte 1. Example: E0 at byte 30 sets carry bit 0.
        carry = (std::uint64_t{lead23} >> 31) | (std::uint64_t{lead3} >> 30);
        p += BLOCK;
    }
    // The block's last character used bytes that no later block checked, so its unit is dropped
    // and p rewinds to its start for the caller.
    if (carry != 0) {
        --w;
        const auto before = static_cast<char>(last_start - (p - BLOCK));
        const __m256i index =
            _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                             26, 27, 28, 29, 30, 31);
        // Only the bytes before last_start count toward latin1.
        last = _mm256_and_si256(last, _mm256_cmpgt_epi8(_mm256_set1_epi8(before), index));
        p = last_start;
    }
    largest = _mm256_max_epu8(largest, last);
    avx512::Decoded d;
    d.read = static_cast<std::size_t>(p - in);
    d.written = static_cast<std::size_t>(w - out);
    // Lead bytes up to C3 give units up to U+00FF, since C3 BF is U+00FF; every other byte that
    // can occur is at most BF. When no block is decoded, the result is latin1 true with nothing
    // read.
    d.latin1 = mask_of(_mm256_cmpeq_epi8(_mm256_max_epu8(largest, bytes_of(0xC3)), bytes_of(0xC3))) == 0xFFFFFFFFu;
    return d;
}

// One overload for each unit width, each running the shared template.
avx512::Encoded encode(const std::uint8_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept {
    return encode_units(units, count, out, room);
}
avx512::Encoded encode(const std::uint16_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept {
    return encode_units(units, count, out, room);
}
avx512::Encoded encode(const std::uint32_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept {
    return encode_units(units, count, out, room);
}

#else

// Without these loops, every call reports zero units read and written, so the caller does all the
// work.
bool available() noexcept { return false; }
avx512::Decoded utf8_to_ucs2(const std::uint8_t*, std::size_t, std::uint16_t*) noexcept { return {}; }
avx512::Encoded encode(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t) noexcept { return {}; }
avx512::Encoded encode(const std::uint16_t*, std::size_t, std::uint8_t*, std::size_t) noexcept { return {}; }
avx512::Encoded encode(const std::uint32_t*, std::size_t, std::uint8_t*, std::size_t) noexcept { return {}; }

#endif

}  // namespace kaviron::python::avx2
