#pragma once
// TAM, TAB and Bamini text to letter code.
#include <cstdint>

#include "core/converter.h"
#include "core/formats.h"
#include "readers/letter_builder.h"

namespace kaviron {

// Bytes that the source's encoding leaves unused or uncertain: each is read
// as U+FFFD and counted, with the offset and value of the first, so that the
// caller can refuse the text or warn.
struct UntrustedBytes {
    std::uint64_t count = 0;
    std::uint64_t first_offset = 0;
    std::uint8_t first_byte = 0;

    void note(std::uint64_t offset, std::uint8_t byte) noexcept {
        if (count++ == 0) {
            first_offset = offset;
            first_byte = byte;
        }
    }
};

inline void collect_untrusted(const UntrustedBytes& u, Diagnostics& d) noexcept {
    if (u.count != 0 && d.untrusted_input == 0) {
        d.first_untrusted_offset = u.first_offset;
        d.first_untrusted_byte = u.first_byte;
    }
    d.untrusted_input += u.count;
}

struct LegacyReaderState {
    FormatCode format = FMT_TAM;    // FMT_TAM, FMT_TAB or FMT_BAMINI
    LetterBuilderState build;
    LetterCode prebase = 0;         // an e, ee or ai sign read, waiting for its consonant
    bool u_syllable = false;        // the last byte wrote a consonant with u, which a Bamini stroke lengthens
    bool aa_glyph = false;          // the last byte was Bamini's aa glyph, read as the aa sign: ra if a sign follows
    std::uint64_t offset = 0;       // bytes read by earlier calls
    UntrustedBytes untrusted;
};

inline void collect_diagnostics(const LegacyReaderState& s, Diagnostics& d) noexcept { collect_untrusted(s.untrusted, d); }

Progress read_legacy(LegacyReaderState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(LegacyReaderState& state, MutableByteSpan out) noexcept;
std::size_t read_legacy(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept;

// A byte read as a character without a letter code (U+FFFD included)
// writes the switch code and three UTF-8 bytes; a sign let go before it can
// add as much again, for a byte that wrote nothing; nothing else writes
// more than three codes.
constexpr std::size_t read_legacy_max_output(std::size_t n) noexcept { return 4 * n; }

}  // namespace kaviron
