#pragma once
// TAM, TAB and Bamini text straight to UTF-8 text, for a Unicode target: the
// same text as read_legacy followed by write_unicode, in one pass.
#include "core/converter.h"
#include "core/formats.h"
#include "readers/legacy.h"

namespace kaviron {

struct LegacyUnicodeState {
    FormatCode format = FMT_TAM;    // FMT_TAM, FMT_TAB or FMT_BAMINI
    bool free_consonant = false;    // the last byte read was a consonant that a sign may still join
    std::uint64_t offset = 0;       // bytes read by earlier calls
    UntrustedBytes untrusted;
};

inline void collect_diagnostics(const LegacyUnicodeState& s, Diagnostics& d) noexcept { collect_untrusted(s.untrusted, d); }

Progress convert_legacy_to_unicode(LegacyUnicodeState& state, ByteSpan in, MutableByteSpan out, bool last) noexcept;
std::size_t finish(LegacyUnicodeState& state, MutableByteSpan out) noexcept;
std::size_t convert_legacy_to_unicode(ByteSpan in, MutableByteSpan out, FormatCode format) noexcept;

// Sri writes four characters, twelve bytes, for one byte; nothing writes more.
constexpr std::size_t convert_legacy_to_unicode_max_output(std::size_t n) noexcept { return 12 * n; }

}  // namespace kaviron
