#pragma once
// What the block loops of the TAM, TAB and Bamini readers share: each byte
// of a block of 16 gets a small type (below 16) from a 256-entry table, and
// what a type means in one place around a byte is a 16-entry table that one
// SSSE3 byte shuffle (pshufb) applies to a whole block.  The processor is
// asked once whether it has SSSE3; without it the readers take their other
// paths.
#include <array>
#include <cstdint>
#include <utility>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <tmmintrin.h>
#define KAVIRON_LEGACY_BLOCKS 1
#define KAVIRON_SSSE3 __attribute__((target("ssse3")))
#else
#define KAVIRON_LEGACY_BLOCKS 0
#endif

#if KAVIRON_LEGACY_BLOCKS

namespace kaviron::legacy::blocks {

inline constexpr std::size_t BLOCK = 16;

using TypeTable = std::array<std::uint8_t, 256>;

// What each type means in one place, as a 16-entry table.
struct alignas(16) Meaning {
    std::uint8_t by_type[16];
};

template <class Of>
consteval Meaning meaning(Of of) {
    Meaning m{};
    for (int t = 0; t < 16; ++t) m.by_type[t] = static_cast<std::uint8_t>(of(static_cast<std::uint8_t>(t)));
    return m;
}

inline bool at_hand() noexcept {
    static const bool ssse3 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return ssse3;
}

KAVIRON_SSSE3 inline __m128i table(const Meaning& m) noexcept {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m.by_type));
}

// What the types of `types` mean by the table `t`.
KAVIRON_SSSE3 inline __m128i look(__m128i t, __m128i types) noexcept { return _mm_shuffle_epi8(t, types); }

// The types of the bytes with high digit H, by their low digit; whether the
// sixteen are all one type.
template <const TypeTable& T, int H>
consteval Meaning row_of() {
    Meaning m{};
    for (int lo = 0; lo < 16; ++lo) m.by_type[lo] = T[H * 16 + lo];
    return m;
}

template <const TypeTable& T, int H>
consteval bool one_type() {
    const Meaning m = row_of<T, H>();
    for (int lo = 1; lo < 16; ++lo)
        if (m.by_type[lo] != m.by_type[0]) return false;
    return true;
}

// The types of the bytes whose high digit is H, 0 elsewhere.
template <const TypeTable& T, int H>
KAVIRON_SSSE3 inline __m128i types_in_row(__m128i high_digit, __m128i low_digit) noexcept {
    static constexpr Meaning ROW = row_of<T, H>();
    if constexpr (one_type<T, H>() && ROW.by_type[0] == 0) {
        return _mm_setzero_si128();
    } else {
        const __m128i here = _mm_cmpeq_epi8(high_digit, _mm_set1_epi8(H));
        if constexpr (one_type<T, H>()) return _mm_and_si128(here, _mm_set1_epi8(static_cast<char>(ROW.by_type[0])));
        return _mm_and_si128(here, look(table(ROW), low_digit));
    }
}

template <const TypeTable& T, int... H>
KAVIRON_SSSE3 inline __m128i types_in_rows(__m128i high_digit, __m128i low_digit, std::integer_sequence<int, H...>) noexcept {
    __m128i t = _mm_setzero_si128();
    ((t = _mm_or_si128(t, types_in_row<T, H>(high_digit, low_digit))), ...);
    return t;
}

// The type that the upper rows of one type share, when they share one other
// than 0 (Bamini leaves nearly all of 0x80..0xFF unused): then they are
// found at once, as the bytes from 0x80 on outside the mixed rows.
template <const TypeTable& T>
consteval int upper_rows_type() {
    int shared = -1;
    for (int h = 8; h < 16; ++h) {
        bool one = true;
        for (int lo = 1; lo < 16; ++lo) one = one && T[h * 16 + lo] == T[h * 16];
        if (!one) continue;
        if (shared >= 0 && shared != T[h * 16]) return -1;
        shared = T[h * 16];
    }
    return shared > 0 ? shared : -1;
}

// An upper row of more than one type: its bytes, and their types.
template <const TypeTable& T, int H>
KAVIRON_SSSE3 inline void mixed_row(__m128i high_digit, __m128i low_digit, __m128i& mixed, __m128i& t) noexcept {
    if constexpr (!one_type<T, H>()) {
        mixed = _mm_or_si128(mixed, _mm_cmpeq_epi8(high_digit, _mm_set1_epi8(H)));
        t = _mm_or_si128(t, types_in_row<T, H>(high_digit, low_digit));
    }
}

template <const TypeTable& T, int... H>
KAVIRON_SSSE3 inline __m128i mixed_upper_rows(__m128i x, __m128i high_digit, __m128i low_digit,
                                              std::integer_sequence<int, H...>) noexcept {
    __m128i mixed = _mm_setzero_si128(), t = _mm_setzero_si128();
    (mixed_row<T, H + 8>(high_digit, low_digit, mixed, t), ...);
    const __m128i upper = _mm_cmplt_epi8(x, _mm_setzero_si128());
    return _mm_or_si128(t, _mm_and_si128(_mm_andnot_si128(mixed, upper), _mm_set1_epi8(static_cast<char>(upper_rows_type<T>()))));
}

// The types of q[0] .. q[15]: each byte's row of the type table by its high
// digit, and its entry there by its low digit.
template <const TypeTable& T>
KAVIRON_SSSE3 inline __m128i types_of(const std::uint8_t* q) noexcept {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i digit = _mm_set1_epi8(0x0F);
    const __m128i high_digit = _mm_and_si128(_mm_srli_epi16(x, 4), digit), low_digit = _mm_and_si128(x, digit);
    if constexpr (upper_rows_type<T>() > 0) {
        return _mm_or_si128(types_in_rows<T>(high_digit, low_digit, std::make_integer_sequence<int, 8>{}),
                            mixed_upper_rows<T>(x, high_digit, low_digit, std::make_integer_sequence<int, 8>{}));
    } else {
        return types_in_rows<T>(high_digit, low_digit, std::make_integer_sequence<int, 16>{});
    }
}

// Bytes k .. k + 15 of the 32 bytes `low` then `high`.
template <int K>
KAVIRON_SSSE3 inline __m128i bytes_from(__m128i low, __m128i high) noexcept {
    if constexpr (K == 0) {
        return low;
    } else {
        return _mm_alignr_epi8(high, low, K);
    }
}

// 16-bit offsets of entries in a table of 256-entry rows of `SIZE`-byte
// entries: (row * 256 + byte) * SIZE, for lanes 0 .. 7 and 8 .. 15.
template <int SHIFT>
KAVIRON_SSSE3 inline void offsets(__m128i byte, __m128i row, std::uint16_t* out) noexcept {
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_slli_epi16(_mm_unpacklo_epi8(byte, row), SHIFT));
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 8), _mm_slli_epi16(_mm_unpackhi_epi8(byte, row), SHIFT));
}

}  // namespace kaviron::legacy::blocks

#endif
