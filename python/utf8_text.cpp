/*
 * Converts between UTF-8 and the one-, two- or four-byte code units that Python strings are stored
 * in, without touching the interpreter. shape_of_utf8 measures a text first, so that a caller can
 * size a buffer of the right unit width before widen_utf8 fills it. utf8_to_ucs2 and encode_units
 * run the AVX-512 or AVX2 block loops first when asked, then go on with a plain loop from wherever
 * the blocks stopped. The other helpers deal with UTF-8 that is cut short at its end or
 * ill-formed. No state is kept between calls.
 */
#include "python/utf8_text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/utf8.h"
#include "python/avx2_text.h"
#include "python/avx512_text.h"

namespace kaviron::python {

// Takes the widest loops the processor reports: AVX-512 first, then AVX2, else the plain ones.
Loops best_loops() noexcept {
    return avx512::available() ? Loops::AVX512 : avx2::available() ? Loops::AVX2 : Loops::PLAIN;
}

// ASCII bytes are counted without calling well_formed_length. On the first ill-formed sequence it
// returns at once, with invalid_at set and chars counting only the characters before it, and
// widest left at its default. Lead bytes rise with the code point, so the largest lead seen gives
// the width: E0 AE 95 leaves E0, which gives 0xFFFF.
Utf8Shape shape_of_utf8(ByteSpan text) noexcept {
    Utf8Shape shape;
    const std::uint8_t* p = text.data();
    const std::size_t n = text.size();
    std::uint8_t widest_lead = 0;
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            ++shape.chars;
            continue;
        }
        int len = utf8::well_formed_length(p + i, n - i);
        // A sequence cut off by the end of the text (negative) counts as ill-formed here, just as
        // a zero does.
        if (len <= 0) {
            shape.invalid_at = i;
            return shape;
        }
        if (p[i] > widest_lead) widest_lead = p[i];
        i += static_cast<std::size_t>(len);
        ++shape.chars;
    }
    // The lead byte tells the width: C2, C3 lead U+0080..U+00FF.
    shape.widest = widest_lead == 0 ? 0x7F : widest_lead < 0xC4 ? 0xFF : widest_lead < 0xF0 ? 0xFFFF : 0x10FFFF;
    return shape;
}

// Trusts the text to be well-formed and reads p[1] to p[3] without bounds checks. For E0 AE 95:
// (0x2E << 6) | 0x15 = 0xB95.
template <class Unit>
void widen_utf8(ByteSpan text, Unit* out) noexcept {
    const std::uint8_t* p = text.data();
    const std::uint8_t* const end = p + text.size();
    while (p < end) {
        std::uint8_t b = *p;
        if (b < 0x80) {
            *out++ = b;
            ++p;
        } else if (b < 0xE0) {
            *out++ = static_cast<Unit>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b < 0xF0) {
            *out++ = static_cast<Unit>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            *out++ = static_cast<Unit>(((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) |
                                       (p[3] & 0x3F));
            p += 4;
        }
    }
}

// The explicit instantiations let the header declare only the template.
template void widen_utf8<std::uint8_t>(ByteSpan, std::uint8_t*) noexcept;
template void widen_utf8<std::uint16_t>(ByteSpan, std::uint16_t*) noexcept;
template void widen_utf8<std::uint32_t>(ByteSpan, std::uint32_t*) noexcept;

// latin1 from the blocks is AND-ed at the end with what the plain loop saw, so one wide character
// anywhere clears it.
Ucs2Decoded utf8_to_ucs2(ByteSpan in, std::uint16_t* out, Loops loops) noexcept {
    Ucs2Decoded r;
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::size_t i = 0;
    std::uint16_t* w = out;
    if (loops != Loops::PLAIN) {
        // The blocks stop at the end or where the plain loop below stops too.
        avx512::Decoded d = loops == Loops::AVX512 ? avx512::utf8_to_ucs2(p, n, out) : avx2::utf8_to_ucs2(p, n, out);
        i = d.read;
        w += d.written;
        r.latin1 = d.latin1;
    }
    std::uint32_t widest = 0;
    while (i < n) {
        const std::uint32_t b = p[i];
        if (b < 0x80) {
            *w++ = static_cast<std::uint16_t>(b);
            ++i;
            continue;
        }
        // Tamil, and the rest of U+0800..U+0FFF: E0, A0..BF, 80..BF.
        if (b == 0xE0 && n - i >= 3 && (p[i + 1] & 0xE0) == 0xA0 && (p[i + 2] & 0xC0) == 0x80) {
            const std::uint32_t c = ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            widest = c > widest ? c : widest;
            *w++ = static_cast<std::uint16_t>(c);
            i += 3;
            continue;
        }
        const int len = utf8::well_formed_length(p + i, n - i);
        // A four-byte character cannot fit one unit. In each stop case i is left at the sequence's
        // first byte, so read marks where decoding stopped: CUT for a negative length, INVALID for
        // zero, WIDE for four.
        if (len <= 0 || len == 4) {
            r.stop = len < 0 ? Ucs2Decoded::CUT : len == 0 ? Ucs2Decoded::INVALID : Ucs2Decoded::WIDE;
            break;
        }
        const char32_t c = utf8::decode(p + i, len);
        widest = c > widest ? c : widest;
        *w++ = static_cast<std::uint16_t>(c);
        i += static_cast<std::size_t>(len);
    }
    r.read = i;
    r.written = static_cast<std::size_t>(w - out);
    r.latin1 = r.latin1 && widest < 0x100;
    return r;
}

// Walks back at most three bytes to the last byte that is not a continuation, and counts the tail
// only if that sequence could still be completed. For a text ending E0 AE, it returns 2. When the
// last three bytes are all continuations, it returns 0.
std::size_t unfinished_tail(ByteSpan text) noexcept {
    const std::size_t n = text.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        std::uint8_t b = text[n - back];
        if (!utf8::is_continuation(b)) {
            return utf8::well_formed_length(text.data() + n - back, back) < 0 ? back : 0;
        }
    }
    return 0;
}

// Needs at < text.size(). For E0 AE 41, the prefix E0 AE is still an incomplete beginning, so len
// becomes 2, and E0 AE 41 is not, so it returns 2.
std::size_t ill_formed_length(ByteSpan text, std::size_t at) noexcept {
    const std::uint8_t* p = text.data() + at;
    const std::size_t n = text.size() - at;
    std::size_t len = 1;
    // Every prefix that is still a well-formed beginning belongs to the part.
    while (len < n && len < 4 && utf8::well_formed_length(p, len + 1) < 0) ++len;
    return len;
}

std::string without_ill_formed(ByteSpan text) {
    std::string out;
    out.reserve(text.size());
    const std::uint8_t* p = text.data();
    std::size_t i = 0;
    while (i < text.size()) {
        int len = p[i] < 0x80 ? 1 : utf8::well_formed_length(p + i, text.size() - i);
        if (len > 0) {
            out.append(reinterpret_cast<const char*>(p + i), static_cast<std::size_t>(len));
            i += static_cast<std::size_t>(len);
        } else {
            // ill_formed_length is at least 1, so the loop always moves on. A sequence cut short
            // at the end is dropped as well.
            i += ill_formed_length(text, i);
        }
    }
    return out;
}

namespace {

// Below U+10000 and no surrogate among them: every unit is one, two or three
// bytes, written without a branch (four bytes always stored, the length
// chosen), which keeps a text of Tamil words between ASCII blanks fast.
template <class Unit>
std::uint8_t* encode_plain_block(const Unit* units, std::size_t count, std::uint8_t* w) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = units[i];
        // Each candidate packs its bytes first byte lowest. For c = 0xB95: 0x8080E0 | 0x2E00 |
        // 0x150000 = 0x95AEE0, stored as E0 AE 95. For c = 0xE9, two = 0xA9C3, giving C3 A9.
        const std::uint32_t three = 0x8080E0u | (c >> 12) | ((c << 2) & 0x3F00u) | ((c << 16) & 0x3F0000u);
        const std::uint32_t two = 0x80C0u | (c >> 6) | ((c << 8) & 0x3F00u);
        const std::uint32_t bytes = c < 0x80 ? c : c < 0x800 ? two : three;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(w, &bytes, 4);  // the first byte first; the spare ones are written over next
        } else {
            for (int k = 0; k < 4; ++k) w[k] = static_cast<std::uint8_t>(bytes >> (8 * k));
        }
        w += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    return w;
}

// ORs a flag for each unit instead of returning early, which keeps the loop free of branches. It
// is true only when no unit is a surrogate and none is above U+FFFF.
template <class Unit>
bool plain_units(const Unit* units, std::size_t count) noexcept {
    std::uint32_t odd = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = units[i];
        odd |= static_cast<std::uint32_t>((c & 0xF800) == 0xD800) | static_cast<std::uint32_t>(c > 0xFFFF);
    }
    return odd == 0;
}

}  // namespace

// With block loops, a stretch of up to 16 single characters follows each block call, and then the
// blocks resume. With the plain loops, stretch is count, so one pass finishes.
template <class Unit>
UnitsEncoded encode_units(const Unit* units, std::size_t count, MutableByteSpan out, Surrogates surrogates,
                          Loops loops) noexcept {
    UnitsEncoded r;
    std::uint8_t* w = out.data();
    std::uint8_t* const end = out.data() + out.size();
    std::size_t i = 0;
    for (;;) {
        if (loops != Loops::PLAIN) {
            const auto room = static_cast<std::size_t>(end - w);
            avx512::Encoded e = loops == Loops::AVX512 ? avx512::encode(units + i, count - i, w, room)
                                                       : avx2::encode(units + i, count - i, w, room);
            i += e.read;
            w += e.written;
        } else if constexpr (sizeof(Unit) > 1) {
            // Whole blocks that surely fit, each checked for surrogates first.
            constexpr std::size_t BLOCK = 256;
            // 3 * BLOCK + 4 covers three bytes a unit plus the four-byte store of the last unit.
            while (count - i >= BLOCK && static_cast<std::size_t>(end - w) >= 3 * BLOCK + 4 &&
                   plain_units(units + i, BLOCK)) {
                w = encode_plain_block(units + i, BLOCK, w);
                i += BLOCK;
            }
        }
        // A character at a time: the rest, or the few after where the blocks stopped.
        const std::size_t stretch = loops != Loops::PLAIN ? std::min(count, i + 16) : count;
        bool stopped = false;
        for (; i < stretch; ++i) {
            char32_t c = units[i];
            if (c < 0x80) {
                if (w == end) {
                    stopped = true;
                    break;
                }
                *w++ = static_cast<std::uint8_t>(c);
                continue;
            }
            // Any non-ASCII character asks for four bytes of room even when it needs fewer, so up
            // to three bytes at the end of `out` may stay unused.
            if (end - w < 4) {
                stopped = true;
                break;
            }
            // One-byte units cannot hold a surrogate, so this test is only compiled for the wider
            // ones.
            if constexpr (sizeof(Unit) > 1) {
                if (c >= 0xD800 && c <= 0xDFFF) {
                    if (surrogates == Surrogates::STOP) {
                        r.surrogate = true;
                        stopped = true;
                        break;
                    }
                    // DROP writes nothing, and the for loop still steps past the unit. REPLACE
                    // encodes U+FFFD in its place.
                    if (surrogates == Surrogates::DROP) continue;
                    c = utf8::REPLACEMENT;
                }
            }
            w += utf8::encode(c, w);
        }
        // On a surrogate stop, read is the surrogate's own index, which lets a caller report where
        // it was met.
        if (stopped || i == count) break;
    }
    r.read = i;
    r.written = static_cast<std::size_t>(w - out.data());
    return r;
}

template UnitsEncoded encode_units<std::uint8_t>(const std::uint8_t*, std::size_t, MutableByteSpan, Surrogates,
                                                 Loops) noexcept;
template UnitsEncoded encode_units<std::uint16_t>(const std::uint16_t*, std::size_t, MutableByteSpan, Surrogates,
                                                  Loops) noexcept;
template UnitsEncoded encode_units<std::uint32_t>(const std::uint32_t*, std::size_t, MutableByteSpan, Surrogates,
                                                  Loops) noexcept;

}  // namespace kaviron::python
