#pragma once
// The letter code a one pass into Unicode has read through the real reader
// and not yet written: the font-encoding and romanized passes keep it in
// their state (`codes`, `codes_size`) for their Unicode writer (`writer`).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/converter.h"
#include "writers/unicode.h"

namespace kaviron {

// Writes the letter code waiting in the state; false when some is left
// because the room ran out.
template <typename State>
bool write_waiting_codes(State& s, std::uint8_t*& w, const std::uint8_t* end) noexcept {
    if (s.codes_size == 0) return true;
    if (static_cast<std::size_t>(end - w) < STEP_ROOM) return false;
    const Progress q = write_unicode(s.writer, ByteSpan(s.codes.data(), s.codes_size),
                                     MutableByteSpan(w, static_cast<std::size_t>(end - w)), false);
    w += q.written;
    std::memmove(s.codes.data(), s.codes.data() + q.read, s.codes_size - q.read);
    s.codes_size = static_cast<std::uint16_t>(s.codes_size - q.read);
    return s.codes_size == 0 || static_cast<std::size_t>(end - w) >= STEP_ROOM;
}

}  // namespace kaviron
