/*
 * Turns a sample into the symbol streams the detection models score. These are a format's Unicode
 * reading through its conversion stages, the symbols of that UTF-8, a plain view of the raw bytes
 * with per-line counts of what the models leave unscored, and spelling symbols of the raw bytes.
 * Each function makes one pass over its input and keeps no state.
 */
#include "detect/readings.h"

#include <algorithm>

#include "conversion/format_table.h"
#include "core/stream.h"
#include "core/utf8.h"

namespace kaviron::detection {

std::string unicode_reading(FormatCode format, ByteSpan sample) {
    std::string text;
    std::optional<Stages> stages = conversion_stages(format, FMT_UNICODE, STYLE_MODERN);
    if (!stages) return text;
    // Buffers no larger than the sample: short samples are read by the thousand in training.
    const std::size_t buffer = std::clamp<std::size_t>(sample.size(), 256, Chain::DEFAULT_BUFFER);
    Chain chain(
        std::move(*stages),
        [&](ByteSpan piece) { text.append(reinterpret_cast<const char*>(piece.data()), piece.size()); }, buffer);
    chain.push(sample);
    chain.finish();
    return text;
}

std::vector<Symbol> reading_symbols(ByteSpan utf8) {
    std::vector<Symbol> out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::uint8_t b = utf8[i];
        if (b < 0x80) {
            out.push_back(READING_ASCII[b]);
            ++i;
            continue;
        }
        // The Tamil block, U+0B80..U+0BFF, is E0 AE 80..BF and E0 AF 80..BF.
        if (b == 0xE0 && i + 2 < utf8.size() && (utf8[i + 1] & 0xFE) == 0xAE && (utf8[i + 2] & 0xC0) == 0x80) {
            out.push_back(TAMIL_BLOCK[(utf8[i + 1] & 1) << 6 | (utf8[i + 2] & 0x3F)]);
            i += 3;
            continue;
        }
        const int len = utf8::well_formed_length(utf8.data() + i, utf8.size() - i);
        // A byte that starts no well-formed sequence becomes one REPLACEMENT, and the scan resumes
        // at the next byte.
        if (len <= 0) {
            out.push_back(REPLACEMENT);
            ++i;
            continue;
        }
        out.push_back(reading_symbol(utf8::decode(utf8.data() + i, len)));
        i += static_cast<std::size_t>(len);
    }
    return out;
}

PlainText plain_text(ByteSpan sample) {
    PlainText out;
    out.ascii.reserve(sample.size());
    PlainLine line;
    bool open_line = false;
    bool in_stray_run = false;
    for (std::size_t i = 0; i < sample.size();) {
        const std::uint8_t b = sample[i];
        open_line = true;
        // The flag is cleared at every byte, so a run is only consecutive ill-formed bytes: 80 81
        // 'a' 82 gives stray 3 and stray_runs 2.
        const bool was_in_run = in_stray_run;
        in_stray_run = false;
        if (b < 0x80) {
            // A carriage return maps to NO_SYMBOL, not CONTROL, so it enters ascii and is skipped
            // when scored; a tab is BLANK.
            if (READING_ASCII[b] == CONTROL) {
                ++line.controls;
            } else {
                out.ascii.push_back(READING_ASCII[b]);
            }
            ++i;
            // The line feed's NEWLINE was pushed first, so ascii divides into lines exactly where
            // lines does.
            if (b == '\n') {
                out.lines.push_back(line);
                line = {};
                open_line = false;
            }
            continue;
        }
        const int len = utf8::well_formed_length(sample.data() + i, sample.size() - i);
        if (len <= 0) {
            ++line.stray;
            line.stray_runs += was_in_run ? 0 : 1;
            in_stray_run = true;
        } else if (is_tamil_letter_symbol(reading_symbol(utf8::decode(sample.data() + i, len)))) {
            ++line.tamil;
        } else {
            ++line.foreign;
        }
        i += len > 0 ? static_cast<std::size_t>(len) : 1;
    }
    // A sample ending in a line feed adds no empty last line, and an empty sample has no lines.
    if (open_line) out.lines.push_back(line);
    return out;
}

std::vector<Symbol> spelling_symbols(ByteSpan sample) {
    std::vector<Symbol> out;
    out.reserve(sample.size());
    for (std::size_t i = 0; i < sample.size();) {
        const std::uint8_t b = sample[i];
        if (b < 0x80) {
            out.push_back(SPELLING_ASCII[b]);
            ++i;
            continue;
        }
        const int len = utf8::well_formed_length(sample.data() + i, sample.size() - i);
        out.push_back(OTHER);
        i += len > 0 ? static_cast<std::size_t>(len) : 1;
    }
    return out;
}

}  // namespace kaviron::detection
