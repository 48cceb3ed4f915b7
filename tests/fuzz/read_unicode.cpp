// read_unicode on any bytes, in each width of its blocks: the whole converter
// contract, and the same codes and the same ill-formed input noticed as the
// reader before the blocks (the frozen copy under tests/reference/).
#include "../reference/unicode_reader_before.h"
#include "fuzz_checks.h"
#include "readers/unicode.h"

namespace {

using namespace kaviron;

// Only the streaming call, finish and the output bound are handed to whole_from; no separate
// one-call form is given here.
template <UnicodeBlocks BLOCKS>
auto converter() {
    UnicodeReaderState fresh;
    fresh.blocks = BLOCKS;
    return fuzzing::whole_from(
        "read_unicode", fresh, [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return read_unicode(s, i, o, l); },
        [](UnicodeReaderState& s, MutableByteSpan o) { return finish(s, o); }, &read_unicode_max_output);
}

// The reader from `fresh` in one call, with what it noticed.
template <class Read, class Finish>
std::string read_once(UnicodeReaderState state, ByteSpan input, Read read, Finish finish_with, std::string& noticed) {
    // The state is taken by value, so the caller's fresh state is never changed. The buffer gets
    // the reader's bound plus STEP_ROOM.
    std::string out(read_unicode_max_output(input.size()) + STEP_ROOM, '\0');
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    // The whole input goes in one call marked last, and finish then writes into whatever space
    // remains after it.
    const Progress p = read(state, input, MutableByteSpan(o, out.size()), true);
    out.resize(p.written + finish_with(state, MutableByteSpan(o + p.written, out.size() - p.written)));
    // The result is the count of invalid input and the first offset, for example "2@5". The offset
    // is read only when the count is nonzero, so no invalid input gives "0@0" whatever
    // first_invalid holds.
    noticed = std::to_string(state.invalid) + "@" + std::to_string(state.invalid != 0 ? state.first_invalid : 0);
    return out;
}

template <class C>
void check(const C& c, ByteSpan input, const std::string& expected, const std::string& expected_noticed) {
    const std::string whole = fuzzing::check_converter(c, input);
    std::string noticed;
    // The same single call is made through the converter's own streaming and finish functions, to
    // check the one-call path against the reference too.
    const std::string once = read_once(c.fresh, input, c.convert, c.finish, noticed);
    // Both the contract's output and the single call must match the reference output.
    if (whole != expected || once != expected) {
        fuzzing::violated(c.name, "blocks " + std::to_string(static_cast<int>(c.fresh.blocks)) + " give " +
                                      fuzzing::as_hex(fuzzing::bytes_of(whole), 64) + " where the reader before gives " +
                                      fuzzing::as_hex(fuzzing::bytes_of(expected), 64), input);
    }
    if (noticed != expected_noticed) fuzzing::violated(c.name, "notices " + noticed + " where the reader before notices " + expected_noticed, input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto avx2 = converter<UnicodeBlocks::AVX2>();
    static const auto sse2 = converter<UnicodeBlocks::SSE2>();
    static const auto bytes = converter<UnicodeBlocks::NONE>();
    const ByteSpan input(data, size);
    std::string noticed;
    // The reference reader runs once per input, from a default state, and its output and notice
    // string are shared by all three block widths.
    const std::string expected = read_once(
        UnicodeReaderState{}, input,
        [](UnicodeReaderState& s, ByteSpan i, MutableByteSpan o, bool l) { return reference::unicode_reader::read_unicode_before(s, i, o, l); },
        [](UnicodeReaderState& s, MutableByteSpan o) { return reference::unicode_reader::finish_read_unicode_before(s, o); }, noticed);
    check(avx2, input, expected, noticed);
    check(sse2, input, expected, noticed);
    check(bytes, input, expected, noticed);
    return 0;
}
