// UTF-8 straight to TSCII on any bytes, in each width of the blocks: the
// whole converter contract, and the same text and the same diagnostics as
// the Unicode reader followed by the TSCII writer.
#include "conversion/unicode_tscii.h"
#include "fuzz_checks.h"
#include "readers/unicode.h"
#include "writers/tscii.h"

namespace {

using namespace kaviron;

// whole_from is used because the width of blocks is a setting in the state, which the library's
// one-call form, starting from a default state, would not take.
template <UnicodeTsciiBlocks BLOCKS>
auto converter() {
    UnicodeTsciiState fresh;
    fresh.blocks = BLOCKS;
    return fuzzing::whole_from(
        "convert_unicode_to_tscii", fresh, [](UnicodeTsciiState& s, ByteSpan i, MutableByteSpan o, bool l) { return convert_unicode_to_tscii(s, i, o, l); },
        [](UnicodeTsciiState& s, MutableByteSpan o) { return finish(s, o); }, &convert_unicode_to_tscii_max_output);
}

// Turns every diagnostics field into one string, so a single comparison covers invalid input,
// losses and approximations with their offsets and lines, and the failure message can print both
// sides.
std::string describe(const Diagnostics& d) {
    return std::to_string(d.invalid_input) + "@" + std::to_string(d.first_invalid_offset) + " lost " + std::to_string(d.lost) +
           " U+" + std::to_string(d.first_lost) + "@" + std::to_string(d.first_lost_line) + " approximated " +
           std::to_string(d.approximated) + " U+" + std::to_string(d.first_approximated) + "@" +
           std::to_string(d.first_approximated_line);
}

// The reader and the writer, one call each, with what they noticed.
std::string by_reader_and_writer(ByteSpan input, bool drop, Diagnostics& noticed) {
    // Each stage gets its own buffer with STEP_ROOM to spare for its finish call. Each result is
    // cut to the main call's output plus the finish output.
    UnicodeReaderState reader;
    std::string letters(read_unicode_max_output(input.size()) + STEP_ROOM, '\0');
    auto* l = reinterpret_cast<std::uint8_t*>(letters.data());
    const Progress r = read_unicode(reader, input, MutableByteSpan(l, letters.size()), true);
    letters.resize(r.written + finish(reader, MutableByteSpan(l + r.written, letters.size() - r.written)));
    TsciiWriterState writer;
    // The drop setting goes on the writer's losses, where the direct converter keeps the same
    // setting, under state.writer.losses.
    writer.losses.drop = drop;
    std::string text(write_tscii_max_output(letters.size()) + STEP_ROOM, '\0');
    auto* t = reinterpret_cast<std::uint8_t*>(text.data());
    const Progress w = write_tscii(writer, fuzzing::bytes_of(letters), MutableByteSpan(t, text.size()), true);
    text.resize(w.written + finish(writer, MutableByteSpan(t + w.written, text.size() - w.written)));
    // Both stages report into the same Diagnostics, so the reader's invalid input and the writer's
    // losses are merged for comparison with the direct converter's single report.
    collect_diagnostics(reader, noticed);
    collect_diagnostics(writer, noticed);
    return text;
}

// Runs the contract once, then for each drop setting compares the direct converter, started from a
// copy of c.fresh with drop set, against the reader and writer chain, in text and in diagnostics.
template <class C>
void check(const C& c, ByteSpan input) {
    const std::string direct = fuzzing::check_converter(c, input);
    for (const bool drop : {false, true}) {
        Diagnostics expected, got;
        const std::string text = by_reader_and_writer(input, drop, expected);
        UnicodeTsciiState state = c.fresh;
        state.writer.losses.drop = drop;
        std::string out(convert_unicode_to_tscii_max_output(input.size()) + STEP_ROOM, '\0');
        auto* o = reinterpret_cast<std::uint8_t*>(out.data());
        const Progress p = convert_unicode_to_tscii(state, input, MutableByteSpan(o, out.size()), true);
        out.resize(p.written + finish(state, MutableByteSpan(o + p.written, out.size() - p.written)));
        collect_diagnostics(state, got);
        // Only the non-dropping run is compared with check_converter's output, since that output
        // came from c.fresh as built, without drop forced on.
        if (!drop && out != direct) fuzzing::violated(c.name, "one call and the one-call form differ", input);
        if (out != text) {
            fuzzing::violated(c.name, std::string(drop ? "dropping, " : "") + "gives " + fuzzing::as_hex(fuzzing::bytes_of(out), 64) +
                                          " where reader and writer give " + fuzzing::as_hex(fuzzing::bytes_of(text), 64), input);
        }
        // Comparing the described strings checks every diagnostics field at once: counts, first
        // offsets, first characters and their lines.
        if (describe(got) != describe(expected)) {
            fuzzing::violated(c.name, "notices " + describe(got) + " where reader and writer notice " + describe(expected), input);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so each width's converter is built once. Each input is checked in all three widths,
    // and with drop both off and on.
    static const auto avx2 = converter<UnicodeTsciiBlocks::AVX2>();
    static const auto sse2 = converter<UnicodeTsciiBlocks::SSE2>();
    static const auto bytes = converter<UnicodeTsciiBlocks::NONE>();
    const ByteSpan input(data, size);
    check(avx2, input);
    check(sse2, input);
    check(bytes, input);
    return 0;
}
