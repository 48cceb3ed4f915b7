#pragma once
// The loops of avx512_text.h for processors with AVX2 but not AVX-512
// (VBMI2): lanes are compressed by byte shuffles from tables instead.
#include <cstddef>
#include <cstdint>

#include "python/avx512_text.h"

namespace kaviron::python::avx2 {

bool available() noexcept;

// As avx512::utf8_to_ucs2, in blocks of 32 bytes; stops before the last 33.
avx512::Decoded utf8_to_ucs2(const std::uint8_t* in, std::size_t n, std::uint16_t* out) noexcept;

// As avx512::encode, eight units at a time while `room` keeps 32 bytes to spare.
avx512::Encoded encode(const std::uint8_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept;
avx512::Encoded encode(const std::uint16_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept;
avx512::Encoded encode(const std::uint32_t* units, std::size_t count, std::uint8_t* out, std::size_t room) noexcept;

}  // namespace kaviron::python::avx2
