#pragma once
// What the block loops of the 8-bit readers share (TAM, TAB and Bamini, and
// the font encodings on their way to Unicode): each byte of a block of 16
// gets a small type (below 16) from a 256-entry table, and what a type means
// in one place around a byte is a 16-entry table that one SSSE3 byte shuffle
// (pshufb) applies to a whole block.  The processor is asked once whether it
// has SSSE3 (and AVX, for the same code in its shorter forms); without it
// the readers take their other paths.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <tmmintrin.h>
#define KAVIRON_LEGACY_BLOCKS 1
#define KAVIRON_SSSE3 __attribute__((target("ssse3")))
// The same code with AVX's three-operand forms: fewer register copies.
#define KAVIRON_AVX __attribute__((target("avx")))
#define KAVIRON_BLOCK_BODY __attribute__((target("ssse3"), always_inline)) inline
#else
#define KAVIRON_LEGACY_BLOCKS 0
#endif

#if KAVIRON_LEGACY_BLOCKS

namespace kaviron::legacy::blocks {

inline constexpr std::size_t BLOCK = 16;

// Each byte's type, or REFUSED for a byte that always sends its block to the
// byte-by-byte steps: those are found apart, as a set, so that the type rows
// stay few.
using TypeTable = std::array<std::uint8_t, 256>;
inline constexpr std::uint8_t REFUSED = 0xFF;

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

// What the processor offers the blocks: nothing, SSSE3, or AVX as well.
enum class Level : std::uint8_t { None, Ssse3, Avx };

// The highest level the blocks may use; tests lower it to hold each path
// to the others on any processor.
inline Level& ceiling() noexcept {
    static Level highest = Level::Avx;
    return highest;
}

inline Level level() noexcept {
    static const Level found = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("ssse3")) return Level::None;
        return __builtin_cpu_supports("avx") ? Level::Avx : Level::Ssse3;
    }();
    return std::min(found, ceiling());
}

// A block loop's body (a KAVIRON_BLOCK_BODY function, always inlined) runs
// compiled for SSSE3, or for AVX where the processor has it.  Call only
// when level() is not Level::None.
template <auto Body, class... Args>
KAVIRON_SSSE3 decltype(auto) with_ssse3(Args&&... args) noexcept {
    return Body(std::forward<Args>(args)...);
}

template <auto Body, class... Args>
KAVIRON_AVX decltype(auto) with_avx(Args&&... args) noexcept {
    return Body(std::forward<Args>(args)...);
}

template <auto Body, class... Args>
decltype(auto) run_body(Args&&... args) noexcept {
    return level() == Level::Avx ? with_avx<Body>(std::forward<Args>(args)...)
                                 : with_ssse3<Body>(std::forward<Args>(args)...);
}

KAVIRON_SSSE3 inline __m128i table(const Meaning& m) noexcept {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m.by_type));
}

// What the types of `types` mean by the table `t`.
KAVIRON_SSSE3 inline __m128i look(__m128i t, __m128i types) noexcept { return _mm_shuffle_epi8(t, types); }

// The types of the bytes with high digit H, by their low digit (a refused
// byte as 0); whether the row has any other type than 0.
template <const TypeTable& T, int H>
consteval Meaning row_of() {
    Meaning m{};
    for (int lo = 0; lo < 16; ++lo) m.by_type[lo] = T[H * 16 + lo] == REFUSED ? 0 : T[H * 16 + lo];
    return m;
}

template <const TypeTable& T, int H>
consteval bool typed_row() {
    const Meaning m = row_of<T, H>();
    for (int lo = 0; lo < 16; ++lo)
        if (m.by_type[lo] != 0) return true;
    return false;
}

// The types of the bytes whose high digit is H, 0 elsewhere.
template <const TypeTable& T, int H>
KAVIRON_SSSE3 inline __m128i types_in_row(__m128i high_digit, __m128i low_digit) noexcept {
    if constexpr (!typed_row<T, H>()) {
        return _mm_setzero_si128();
    } else {
        static constexpr Meaning ROW = row_of<T, H>();
        const __m128i here = _mm_cmpeq_epi8(high_digit, _mm_set1_epi8(H));
        return _mm_and_si128(here, look(table(ROW), low_digit));
    }
}

template <const TypeTable& T, int... H>
KAVIRON_SSSE3 inline __m128i types_in_rows(__m128i high_digit, __m128i low_digit, std::integer_sequence<int, H...>) noexcept {
    __m128i t = _mm_setzero_si128();
    ((t = _mm_or_si128(t, types_in_row<T, H>(high_digit, low_digit))), ...);
    return t;
}

KAVIRON_SSSE3 inline __m128i high_digits(__m128i x) noexcept { return _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(0x0F)); }
KAVIRON_SSSE3 inline __m128i low_digits(__m128i x) noexcept { return _mm_and_si128(x, _mm_set1_epi8(0x0F)); }

// Whether only bytes below 0x80 have types other than 0.
template <const TypeTable& T>
consteval bool seven_bit_types() {
    return !typed_row<T, 8>() && !typed_row<T, 9>() && !typed_row<T, 10>() && !typed_row<T, 11>() &&
           !typed_row<T, 12>() && !typed_row<T, 13>() && !typed_row<T, 14>() && !typed_row<T, 15>();
}

// Where only bytes below 0x80 have types: row H's types xor row H - 1's.
// The byte shuffle reads only the low digit of an index below 0x80 and gives
// 0 for the others, so the shuffle of these by x - 16 * H (saturated, so
// that bytes from 0x80 up stay negative) is row H's difference for the
// bytes of row H and above, 0 for the rest; the xor of them all over H is
// the byte's own row.
template <const TypeTable& T, int H>
consteval Meaning row_difference() {
    Meaning m = row_of<T, H>();
    if constexpr (H > 0) {
        const Meaning before = row_of<T, H - 1>();
        for (int lo = 0; lo < 16; ++lo) m.by_type[lo] = static_cast<std::uint8_t>(m.by_type[lo] ^ before.by_type[lo]);
    }
    return m;
}

consteval bool any_type(const Meaning& m) {
    for (std::uint8_t t : m.by_type)
        if (t != 0) return true;
    return false;
}

template <const TypeTable& T, int H>
inline constexpr Meaning ROW_DIFFERENCE = row_difference<T, H>();

template <const TypeTable& T, int H>
KAVIRON_SSSE3 inline __m128i seven_bit_row(__m128i x) noexcept {
    if constexpr (!any_type(ROW_DIFFERENCE<T, H>)) {
        return _mm_setzero_si128();
    } else if constexpr (H == 0) {
        return look(table(ROW_DIFFERENCE<T, H>), x);
    } else {
        return look(table(ROW_DIFFERENCE<T, H>), _mm_subs_epi8(x, _mm_set1_epi8(static_cast<char>(16 * H))));
    }
}

template <const TypeTable& T, int... H>
KAVIRON_SSSE3 inline __m128i seven_bit_types_of(__m128i x, std::integer_sequence<int, H...>) noexcept {
    __m128i t = _mm_setzero_si128();
    ((t = _mm_xor_si128(t, seven_bit_row<T, H>(x))), ...);
    return t;
}

// The types of q[0] .. q[15]: each byte's row of the type table by its high
// digit, and its entry there by its low digit.
template <const TypeTable& T>
KAVIRON_SSSE3 inline __m128i types_of(const std::uint8_t* q) noexcept {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    if constexpr (seven_bit_types<T>()) {
        return seven_bit_types_of<T>(x, std::make_integer_sequence<int, 8>{});
    } else {
        return types_in_rows<T>(high_digits(x), low_digits(x), std::make_integer_sequence<int, 16>{});
    }
}

// The refused bytes as a set of (high digit, low digits) pairs: each high
// digit's low digits are one of at most sixteen sets, a bit each, the first
// eight in `by_low[0]`/`by_high[0]`, the others in [1].
struct RefusedSet {
    Meaning by_low[2], by_high[2];
    bool second = false;
};

template <const TypeTable& T>
consteval RefusedSet refused_set() {
    RefusedSet r{};
    std::uint16_t sets[16]{};
    int count = 0;
    for (int hi = 0; hi < 16; ++hi) {
        std::uint16_t lows = 0;
        for (int lo = 0; lo < 16; ++lo)
            if (T[hi * 16 + lo] == REFUSED) lows = static_cast<std::uint16_t>(lows | 1u << lo);
        if (lows == 0) continue;
        int k = 0;
        while (k < count && sets[k] != lows) ++k;
        if (k == count) {
            if (count == 16) throw "more than sixteen sets of refused low digits";
            sets[count++] = lows;
        }
        const int half = k / 8, bit = k % 8;
        r.by_high[half].by_type[hi] = static_cast<std::uint8_t>(r.by_high[half].by_type[hi] | 1u << bit);
        for (int lo = 0; lo < 16; ++lo)
            if (lows & 1u << lo) r.by_low[half].by_type[lo] = static_cast<std::uint8_t>(r.by_low[half].by_type[lo] | 1u << bit);
    }
    r.second = count > 8;
    return r;
}

// Nonzero in the lanes of q[0] .. q[15] that are refused bytes.
template <const TypeTable& T>
KAVIRON_SSSE3 inline __m128i refused_of(const std::uint8_t* q) noexcept {
    static constexpr RefusedSet SET = refused_set<T>();
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i lo = low_digits(x), hi = high_digits(x);
    const __m128i first = _mm_and_si128(look(table(SET.by_low[0]), lo), look(table(SET.by_high[0]), hi));
    if constexpr (!SET.second) {
        return first;
    } else {
        return _mm_or_si128(first, _mm_and_si128(look(table(SET.by_low[1]), lo), look(table(SET.by_high[1]), hi)));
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

// Copies the entry at each offset into `table` to `o`, one after the other,
// each advancing `o` by the size byte in the entry: whole entries are
// copied, so `o` needs an entry's room beyond the text.  The entry and its
// size are read from the table itself, with no pointer to add first.
template <typename Entry>
[[gnu::always_inline]] inline std::uint8_t* copy_entries(const Entry* table, const std::uint16_t* offset,
                                                         std::size_t count, std::uint8_t* o) noexcept {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = offset[k];
        std::memcpy(o, bytes + at, sizeof(Entry));
        o += bytes[at + offsetof(Entry, size)];
    }
    return o;
}

}  // namespace kaviron::legacy::blocks

#endif
