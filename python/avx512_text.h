#pragma once
// Long runs of text between UTF-8 and the code units of Python strings, a
// block at a time with AVX-512 (VBMI2: compressing lanes by a mask), where
// the processor has it.  The loops in utf8_text.cpp call these first and go
// on by themselves from where they stop; nothing here is needed for
// correctness, only for speed.
#include <cstddef>
#include <cstdint>

namespace kaviron::python::avx512 {

// Whether this processor (and its operating system) runs the loops below.
bool available() noexcept;

struct Decoded {
    std::size_t read = 0;     // bytes, ending at a character boundary
    std::size_t written = 0;  // units
    bool latin1 = true;       // every unit written is below U+0100
};

// Decodes UTF-8 into UCS-2 in blocks of 64 bytes while every character of a
// block is well-formed and below U+10000; stops at the first block that is
// not, and before the last 65 bytes.  `out` has room for n units.
Decoded utf8_to_ucs2(const std::uint8_t* in, std::size_t n, std::uint16_t* out) noexcept;

struct Encoded {
    std::size_t read = 0;     // units
    std::size_t written = 0;  // bytes
};

// Encodes units as UTF-8 sixteen at a time while they are neither
// surrogates nor beyond U+FFFF and `room` keeps 64 bytes to spare.
Encoded encode(const std::uint8_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept;
Encoded encode(const std::uint16_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept;
Encoded encode(const std::uint32_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept;

}  // namespace kaviron::python::avx512
