#pragma once
// UTF-8 to and from the code units that Python strings are stored in (one,
// two or four bytes each), without the interpreter, so that it can run while
// other threads hold the interpreter lock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/converter.h"

namespace kaviron::python {

// Which loops convert long runs: the plain ones, or blocks of AVX2 or
// AVX-512 first where the processor has them (avx2_text.h, avx512_text.h).
// All give the same result; tests run each that the processor can.
enum class Loops : std::uint8_t { PLAIN, AVX2, AVX512 };
Loops best_loops() noexcept;

// What a UTF-8 text holds: its character count and which unit size its
// largest character needs (0x7F, 0xFF, 0xFFFF or 0x10FFFF), or the offset
// of its first ill-formed byte.
struct Utf8Shape {
    std::size_t chars = 0;
    char32_t widest = 0x7F;
    std::size_t invalid_at = SIZE_MAX;  // SIZE_MAX when well-formed throughout
};
Utf8Shape shape_of_utf8(ByteSpan text) noexcept;

// Writes the characters of well-formed UTF-8 as units of `Unit`, which must
// be wide enough (shape_of_utf8().widest).
template <class Unit>
void widen_utf8(ByteSpan text, Unit* out) noexcept;

// UTF-8 decoded into UCS-2 units, as far as it goes: to the end, to a
// character cut by the end of the input, to a character beyond U+FFFF, or
// to an ill-formed byte.
struct Ucs2Decoded {
    enum Stop : std::uint8_t { END, CUT, WIDE, INVALID };
    std::size_t read = 0;
    std::size_t written = 0;
    bool latin1 = true;  // every unit written is below U+0100
    Stop stop = END;
};
// `out` has room for in.size() units.
Ucs2Decoded utf8_to_ucs2(ByteSpan in, std::uint16_t* out, Loops loops = best_loops()) noexcept;

// How many bytes at the end of `text` open a sequence that bytes still to
// come may complete (0 to 3).
std::size_t unfinished_tail(ByteSpan text) noexcept;

// The length of the ill-formed part that starts at `at`: the bytes that
// began a sequence before it broke, at least one.
std::size_t ill_formed_length(ByteSpan text, std::size_t at) noexcept;

// The text without its ill-formed parts.
std::string without_ill_formed(ByteSpan text);

// Lone surrogates, which a Python string may hold and UTF-8 may not: stop
// at the first, write U+FFFD for each, or leave them out.
enum class Surrogates : std::uint8_t { STOP, REPLACE, DROP };

struct UnitsEncoded {
    std::size_t read = 0;
    std::size_t written = 0;
    bool surrogate = false;  // stopped at a lone surrogate (Surrogates::STOP)
};

// Encodes units as UTF-8 into `out` while whole characters fit.
template <class Unit>
UnitsEncoded encode_units(const Unit* units, std::size_t count, MutableByteSpan out, Surrogates surrogates,
                          Loops loops = best_loops()) noexcept;

}  // namespace kaviron::python
