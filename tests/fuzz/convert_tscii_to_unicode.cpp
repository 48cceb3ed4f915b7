// convert_tscii_to_unicode on any bytes, in each width of its blocks: the
// whole converter contract, and the same text as the one pass before the
// blocks (the frozen copy under tests/reference/).
#include "../reference/tscii_unicode_before.h"
#include "fuzz_checks.h"
#include "readers/tscii_unicode.h"

namespace {

using namespace kaviron;

// Uses whole_from because the width of blocks lives in the state: the one-call form must start
// from this fresh state and not from a default one.
template <TsciiUnicodeBlocks BLOCKS>
auto converter() {
    TsciiUnicodeState fresh;
    fresh.blocks = BLOCKS;
    return fuzzing::whole_from(
        "convert_tscii_to_unicode", fresh, [](TsciiUnicodeState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_tscii_to_unicode(s, i, o, l); },
        [](TsciiUnicodeState& s, MutableByteSpan o) { return finish(s, o); }, &convert_tscii_to_unicode_max_output);
}

// The streaming and one-call contract first, then byte equality with the reference output computed
// once by the caller.
template <class C>
void check(const C& c, ByteSpan input, const std::string& expected) {
    const std::string whole = fuzzing::check_converter(c, input);
    if (whole != expected) {
        fuzzing::violated(c.name, "blocks " + std::to_string(static_cast<int>(c.fresh.blocks)) + " give " +
                                      fuzzing::as_hex(fuzzing::bytes_of(whole), 64) + " where the one pass before gives " +
                                      fuzzing::as_hex(fuzzing::bytes_of(expected), 64), input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto avx512 = converter<TsciiUnicodeBlocks::AVX512>();
    static const auto sse2 = converter<TsciiUnicodeBlocks::SSE2>();
    static const auto bytes = converter<TsciiUnicodeBlocks::NONE>();
    const ByteSpan input(data, size);
    // STEP_ROOM past the worst case leaves room for the finish call that follows the main call.
    std::string expected(convert_tscii_to_unicode_max_output(size) + STEP_ROOM, '\0');
    auto* o = reinterpret_cast<std::uint8_t*>(expected.data());
    TsciiUnicodeState before;
    // The reference runs once per input, whole and with last set, and its output is shared by all
    // three widths, so each width is checked against the same bytes.
    const Progress p = reference::tscii_unicode::convert_tscii_to_unicode_before(before, input, MutableByteSpan(o, expected.size()), true);
    // The finish output is placed right after the p.written bytes, and the string is cut to the
    // sum of the two.
    expected.resize(p.written + reference::tscii_unicode::finish_tscii_to_unicode_before(before, MutableByteSpan(o + p.written, expected.size() - p.written)));
    check(avx512, input, expected);
    check(sse2, input, expected);
    check(bytes, input, expected);
    return 0;
}
