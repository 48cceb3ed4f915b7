// Glyph-font bytes to C-DAC Tamil text, byte by byte through CDAC_MAP.
//
// Four map values are not C-DAC bytes but combining markers: the i sign,
// the ii sign, the pulli and the uu tails.  A marker is added to the byte
// written before it (ka + i sign = ki), and a sum that is itself a later
// marker combines once more.  The uu tail makes the byte before it its uu
// form, from a u form (muu) or from a plain consonant (yuu); the alveolar
// nuu, which C-DAC lacks, is na and the uu sign.  The old ligatures nnaa,
// rraa and alveolar naa are the consonant and the aa sign.  Only the last
// bytes written can combine, so they are held in the state from one piece
// of text to the next.
#include "writers/cdac.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace kaviron {
namespace {

inline constexpr std::uint8_t CDAC_MAP[] = {
    /* 0x00 */ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    /* 0x10 */ 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    /* 0x20 */ 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    /* 0x30 */ 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    /* 0x40 */ 0x2E, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    /* 0x50 */ 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x28, 0x2F, 0x29, 0x2D, 0x2D,
    /* 0x60 */ 0x20, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    /* 0x70 */ 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x28, 0x2F, 0x29, 0x2D, 0x7F,
    /* 0x80 */ 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    /* 0x90 */ 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    /* 0xA0 */ 0xA0, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,
    /* 0xB0 */ 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x5E, 0xB6, 0xB7, 0x61, 0x5F, 0x62, 0xF8, 0xF9, 0xFA, 0xFB, 0xFB,
    /* 0xC0 */ 0x4B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD,
    /* 0xD0 */ 0xDE, 0xDF, 0xE0, 0xF5, 0xF5, 0xF5, 0xF6, 0xF6, 0xF6, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF4,
    /* 0xE0 */ 0x63, 0xE1, 0xF8, 0xE3, 0xFD, 0xE5, 0x51, 0x5C, 0x5D, 0xE9, 0xF8, 0x56, 0x57, 0xFE, 0x2E, 0xF8,
    /* 0xF0 */ 0xF0, 0x2E, 0x2E, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x40, 0x45,
    // C-DAC's glyphs start at 0x40, so the ASCII below it stands for itself;
    // "_", "|" and "~" are glyph positions or give no code, and become "-",
    // "/" and "-".  The old ligatures nnaa, rraa and alveolar naa (0xE6 ..
    // 0xE8) are the consonant here and the aa sign after it (ligature_takes_aa).
    // The pillaiyar suzhi (0xFF) is the vowel u, the letter it is drawn as.
};
static_assert(std::size(CDAC_MAP) == 256);

inline constexpr std::uint8_t I_SIGN = 0xF5, II_SIGN = 0xF6, PULLI_SIGN = 0xF3, UU_TAIL = 0xF8;
inline constexpr std::uint8_t AA_SIGN = 0xF4, UU_SIGN = 0xFE;
inline constexpr std::uint8_t FIRST_CONSONANT_BYTE = 0x4C, NA_BYTE = 0x5D, NU_BYTE = 0xE0;

constexpr bool ligature_takes_aa(std::uint8_t x) { return x == 0xE6 || x == 0xE7 || x == 0xE8; }

// What the uu tail makes of the byte before it: a u form 0x12 below its uu
// form, a consonant with a 0x95 below it (the glyph font draws nguu, yuu and
// vuu as the plain consonant and the tail).  C-DAC has no uu form of the
// alveolar na: that is na and the uu sign, as the Grantha letters take it
// (0 here).  Any other byte is added to as the u forms are.
constexpr std::uint8_t uu_form_of(std::uint8_t b) {
    if (b == NA_BYTE || b == NU_BYTE) return 0;
    if (b >= FIRST_CONSONANT_BYTE && b < NA_BYTE) return static_cast<std::uint8_t>(b + 0x95);
    return static_cast<std::uint8_t>(b + 0x12);
}

// The bytes still changeable: the last WINDOW written.
inline constexpr std::size_t WINDOW = 16;

// Bytes a block of the fast loop reads; it writes as many at most.
inline constexpr std::ptrdiff_t BLOCK = 32;

// CDAC_MAP again, so that one step is base + (byte before & mask): a plain
// value is its own base with mask 0, a marker adds its base to the byte
// before it, which it replaces.  Every marker is 0xF3 or above, so a sum
// below that is settled.
struct Mapped {
    std::uint8_t base, mask;
    std::uint8_t slow;  // 1: the uu tail and the old ligatures, which take the full step
};
consteval std::array<Mapped, 256> map_with_markers() {
    std::array<Mapped, 256> map{};
    for (unsigned x = 0; x < 256; ++x) {
        const std::uint8_t v = CDAC_MAP[x];
        const std::uint8_t add = v == I_SIGN ? 0x55 : v == II_SIGN ? 0x6C : v == PULLI_SIGN ? 0x18 : v == UU_TAIL ? 0x12 : 0;
        map[x] = add != 0 ? Mapped{add, 0xFF, 0} : Mapped{v, 0, 0};
        map[x].slow = v == UU_TAIL || ligature_takes_aa(static_cast<std::uint8_t>(x)) ? 1 : 0;
    }
    return map;
}
inline constexpr std::array<Mapped, 256> MAP_WITH_MARKERS = map_with_markers();
inline constexpr std::uint8_t LOWEST_MARKER = PULLI_SIGN;
static_assert(PULLI_SIGN < I_SIGN && PULLI_SIGN < II_SIGN && PULLI_SIGN < UU_TAIL);

// For the block loop: what each byte adds, with a marker's sum lifted by
// 0x100 so that its low byte is the byte written and the rest tells it from
// a plain value; and -1 for a marker, which replaces the byte before it.
consteval std::array<std::uint16_t, 256> block_values() {
    std::array<std::uint16_t, 256> values{};
    for (unsigned x = 0; x < 256; ++x)
        values[x] = static_cast<std::uint16_t>(MAP_WITH_MARKERS[x].base + (MAP_WITH_MARKERS[x].mask != 0 ? 0x100 : 0));
    // The bytes that take the full step always put the block back.
    for (unsigned x = 0; x < 256; ++x)
        if (MAP_WITH_MARKERS[x].slow) values[x] = 0x100 + LOWEST_MARKER;
    return values;
}
inline constexpr std::array<std::uint16_t, 256> BLOCK_VALUES = block_values();
consteval std::array<std::ptrdiff_t, 256> block_takes() {
    std::array<std::ptrdiff_t, 256> takes{};
    for (unsigned x = 0; x < 256; ++x) takes[x] = MAP_WITH_MARKERS[x].mask != 0 ? -1 : 0;
    return takes;
}
inline constexpr std::array<std::ptrdiff_t, 256> BLOCK_TAKES = block_takes();

// A sum the block loop cannot settle: a plain value is below 0x100, a
// marker's sum 0x100 or more, and 0x1F3 or more where its low byte may
// combine once more (or wraps past 0xFF, which the loop below takes as
// well) or where a marker follows a marker, which the block loop adds to
// the lifted value instead of the sum before it.  Plus NOT_YET, bit 9 is set
// in exactly these, so an OR of the sums tells.
inline constexpr unsigned NOT_YET = 0x200 - (0x100 + LOWEST_MARKER);
inline constexpr unsigned TROUBLE_BIT = 0x200;
static_assert(2 * *std::max_element(BLOCK_VALUES.begin(), BLOCK_VALUES.end()) + NOT_YET < 2 * TROUBLE_BIT);

// One block: BLOCK bytes from `p` to `q`, whose byte before is the last
// written and which has room for BLOCK more.  Returns the end of what it
// wrote, and ORs the sums plus NOT_YET into `trouble`.  The text and the
// output are apart.
std::uint8_t* combine_block(const std::uint8_t* __restrict p, std::uint8_t* __restrict q, unsigned& trouble) noexcept {
    std::size_t before = q[-1];
    std::ptrdiff_t taken = 0;  // minus the markers so far
    unsigned t = 0;
#pragma GCC unroll 32  // all of the block, so each byte goes to a fixed offset from q + taken
    for (std::ptrdiff_t k = 0; k < BLOCK; ++k) {
        const std::size_t value = BLOCK_VALUES[p[k]];
        const std::ptrdiff_t take = BLOCK_TAKES[p[k]];
        const std::size_t sum = value + (before & static_cast<std::size_t>(take));
        t |= static_cast<unsigned>(sum) + NOT_YET;
        taken += take;
        q[k + taken] = static_cast<std::uint8_t>(sum);
        before = value;
    }
    trouble |= t;
    return q + BLOCK + taken;
}

}  // namespace

// The output is written in place.  `top` is the furthest the output has
// reached, so the bytes from top - WINDOW on may still be taken back.
Progress reencode_cdac(CdacState& state, ByteSpan in, MutableByteSpan out, bool) noexcept {
    std::uint8_t* const o = out.data();
    std::memcpy(o, state.held.bytes.data(), state.held.size);
    std::size_t w = state.held.size;
    std::size_t top = WINDOW;  // nothing settled yet
    std::size_t i = 0;
    while (i < in.size() && w < out.size()) {
        // While a take-back always finds a byte, a marker takes back the
        // byte just written and puts the sum in its place, without a branch.
        // A sum that combines once more leaves it to the step below.
        if (w != 0 && top <= std::max(w, WINDOW)) {
            // Blocks of BLOCK bytes with room for all of them, each byte
            // added to the value of the byte read before it rather than to
            // the byte written before it, so no byte waits for the one
            // before: the two are the same unless two markers meet.  A block
            // where they meet, or where a sum may combine once more, is put
            // back and goes by the loop below.
            const std::uint8_t* p = in.data() + i;
            const std::uint8_t* const in_end = in.data() + in.size();
            std::uint8_t* q = o + w;
            std::uint8_t* const o_end = o + out.size();
            std::size_t reach = in.size();  // how far the loop below goes
            while (in_end - p >= BLOCK && o_end - q >= BLOCK) {
                const std::uint8_t kept = q[-1];
                unsigned trouble = 0;
                std::uint8_t* const r = combine_block(p, q, trouble);
                if ((trouble & TROUBLE_BIT) != 0) {
                    q[-1] = kept;
                    reach = static_cast<std::size_t>(p + BLOCK - in.data());
                    break;
                }
                p += BLOCK;
                q = r;
            }
            i = static_cast<std::size_t>(p - in.data());
            w = static_cast<std::size_t>(q - o);
            top = std::max(top, w);
            const std::size_t stop = std::min(reach, i + std::min(in.size() - i, out.size() - w));
            std::uint8_t last = o[w - 1];
            for (; i < stop; ++i) {
                // A mask, not a branch: markers come and go with the text.
                const Mapped m = MAP_WITH_MARKERS[in[i]];
                const auto r = static_cast<std::uint8_t>(m.base + (last & m.mask));
                if (((m.mask & (r >= LOWEST_MARKER)) | m.slow) != 0) break;  // the sum may combine once more
                w -= m.mask & 1;
                o[w++] = r;
                last = r;
            }
            top = std::max(top, w);
            if (i == in.size() || w == out.size()) break;
            if (i == reach) continue;  // back to the blocks
        }
        // One byte, every rule in full.
        auto may_take_back = [&] {
            top = std::max(top, w);
            return w + WINDOW > top;
        };
        if (ligature_takes_aa(in[i]) && out.size() - w < 2) break;  // it writes two bytes
        const std::uint8_t x = in[i++];
        std::uint8_t v = CDAC_MAP[x];
        // The four markers combine in this order, each with what the one before left.
        if (v == I_SIGN && may_take_back()) v = static_cast<std::uint8_t>(o[--w] + 0x55);
        if (v == II_SIGN && may_take_back()) v = static_cast<std::uint8_t>(o[--w] + 0x6C);
        if (v == PULLI_SIGN && may_take_back()) v = static_cast<std::uint8_t>(o[--w] + 0x18);
        if (v == UU_TAIL && may_take_back()) {
            v = uu_form_of(o[--w]);
            if (v == 0) {
                o[w++] = NA_BYTE;
                v = UU_SIGN;
            }
        }
        o[w++] = v;
        if (ligature_takes_aa(x)) o[w++] = AA_SIGN;
    }
    // Hold the bytes that may still change.
    top = std::max(top, w);
    const std::size_t settled = top - WINDOW;
    state.held.size = static_cast<std::uint8_t>(w - settled);
    std::memcpy(state.held.bytes.data(), o + settled, state.held.size);
    return {i, settled};
}

std::size_t finish(CdacState& state, MutableByteSpan out) noexcept {
    return OutputCursor<16>(state.held, out).release();
}

std::size_t reencode_cdac(ByteSpan in, MutableByteSpan out) noexcept {
    return convert_whole(CdacState{}, in, out,
                         [](CdacState& s, ByteSpan i, MutableByteSpan o, bool l) { return reencode_cdac(s, i, o, l); },
                         [](CdacState& s, MutableByteSpan o) { return finish(s, o); });
}

}  // namespace kaviron
